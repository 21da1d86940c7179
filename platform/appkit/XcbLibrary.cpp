/*
 * Fills a table of X client entry points with dlopen and dlsym, so the program needs no link to
 * those libraries. The macro list drives a Loader through the libraries in turn, and its first
 * failure turns the remaining steps into no-ops. The result is a complete table or none, and the
 * process-wide one is built once on first use.
 */
#include "platform/appkit/XcbLibrary.h"

#include "platform/appkit/AppKitLog.h"

#include <dlfcn.h>

#include <cstdlib>
#include <vector>

namespace platform {

namespace {

// Opens libraries and resolves their symbols in turn; after the first failure it logs, closes what
// it opened and does nothing more.
class Loader {
public:
    // On success the handles stay open on purpose, since the table points into the libraries.
    ~Loader()
    {
        if (m_failed) {
            for (void* handle : m_handles)
                ::dlclose(handle);
        }
    }

    void open(const char* soname)
    {
        if (m_failed)
            return;
        m_soname = soname;
        // RTLD_NOW makes a library with unresolvable functions fail here instead of at a later
        // call.
        m_handle = ::dlopen(soname, RTLD_NOW | RTLD_LOCAL);
        if (!m_handle)
            return fail("cannot load the X client library \"%s\" (%s): going on without the X display", soname);
        m_handles.push_back(m_handle);
    }

    // Looks in the library opened last. The dlerror call clears any older message, so a reason
    // logged by fail() belongs to this lookup.
    template<typename Entry>
    void resolve(Entry& entry, const char* name)
    {
        if (m_failed)
            return;
        ::dlerror();
        entry = reinterpret_cast<Entry>(::dlsym(m_handle, name));
        if (!entry)
            fail("the X client library \"%s\" lacks %s (%s): going on without the X display", m_soname, name);
    }

    bool failed() const { return m_failed; }

private:
    // The dlerror text is appended as the last argument, so a format needs one more %s than the
    // arguments passed.
    template<typename... Arguments>
    void fail(const char* format, Arguments... arguments)
    {
        const char* reason = ::dlerror();
        appKitLog().error(format, arguments..., reason ? reason : "no reason given");
        m_failed = true;
    }

    std::vector<void*> m_handles;
    void* m_handle = nullptr;
    const char* m_soname = "";
    bool m_failed = false;
};

}

std::unique_ptr<XcbLibrary> XcbLibrary::open(const Sonames& sonames)
{
    auto table = std::make_unique<XcbLibrary>();
    Loader loader;
// The list expands to an open followed by that library's resolves, so an entry must stand under
// its own library.
#define PLATFORM_XCB_OPEN(library) loader.open(sonames.library);
#define PLATFORM_XCB_RESOLVE(name) loader.resolve(table->name, #name);
    PLATFORM_XCB_LIBRARY_ENTRIES(PLATFORM_XCB_OPEN, PLATFORM_XCB_RESOLVE)
#undef PLATFORM_XCB_RESOLVE
#undef PLATFORM_XCB_OPEN
    if (loader.failed())
        return nullptr;
    return table;
}

const XcbLibrary* XcbLibrary::shared()
{
    // A failed open is remembered too: later calls return null without trying or logging again.
    static const std::unique_ptr<XcbLibrary> table = open(Sonames {});
    return table.get();
}

const XcbLibrary& xcb()
{
    const XcbLibrary* table = XcbLibrary::shared();
    if (!table) {
        appKitLog().fault("the X client libraries are used without being loaded");
        std::abort();
    }
    return *table;
}

}
