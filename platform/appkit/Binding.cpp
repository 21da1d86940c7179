/*
 * Keeps a named property of a target object in step with a key path of an observable object.
 * bind() picks an adapter that knows how to apply and read the property, attaches the binding to
 * the target and starts observing. Changes of the key path are transformed and applied on the main
 * thread; changes of the target are written back when the adapter can read them. A flag keeps the
 * two directions from answering each other.
 */
#include "platform/appkit/Binding.h"

#include "platform/appkit/StandardBindingAdapters.h"

#include "platform/dispatch/DispatchQueue.h"
#include "platform/dispatch/RunLoop.h"
#include "platform/dispatch/ThreadChecks.h"

#include <mutex>
#include <vector>

namespace platform {

namespace {

struct NamedAdapter {
    std::string name;
    Binding::ErasedAdapter adapter;
};

struct Adapters {
    std::mutex mutex;
    std::vector<NamedAdapter> adapters;
};

Adapters& adapters()
{
    static Adapters adapters;
    return adapters;
}

std::string attachmentKey(const std::string& name)
{
    return "binding." + name;
}

}

std::shared_ptr<Binding> Binding::bind(const std::shared_ptr<Object>& target, const std::string& name,
    const std::shared_ptr<Object>& observable, const std::string& keyPath, const Options& options, std::string* error)
{
    PLATFORM_ASSERT_MAIN_THREAD();
    auto fail = [&](std::string message) -> std::shared_ptr<Binding> {
        if (error)
            *error = std::move(message);
        return nullptr;
    };
    // With a target but no observable the message reads: no object to bind "value" to.
    if (!target || !observable)
        return fail("no object to bind \"" + name + "\" " + (target ? "to" : "of"));
    auto adapter = adapterFor(*target, name);
    if (!adapter)
        return fail("no binding \"" + name + "\" for " + target->description());
    std::shared_ptr<const ValueTransformer> transformer;
    if (!options.valueTransformerName.empty()) {
        transformer = ValueTransformer::valueTransformerForName(options.valueTransformerName);
        if (!transformer)
            return fail("no value transformer named \"" + options.valueTransformerName + "\"");
    }
    auto binding = std::make_shared<Binding>(target, name, observable, keyPath, std::move(transformer), std::move(*adapter));
    // Attached only after every check has passed, so a failed bind() leaves an existing binding of
    // that name alone. The target holds the binding, which is why the binding refers to its target
    // weakly.
    target->setAttachment(attachmentKey(name), binding);
    binding->start(*target, *observable);
    return binding;
}

void Binding::unbind(Object& target, const std::string& name)
{
    PLATFORM_ASSERT_MAIN_THREAD();
    target.setAttachment(attachmentKey(name), nullptr);
}

std::shared_ptr<Binding> Binding::bindingOf(const Object& target, const std::string& name)
{
    // The cast relies on nothing but bind() storing attachments under the "binding." prefix.
    // Without a binding the result is null.
    return std::static_pointer_cast<Binding>(target.attachment(attachmentKey(name)));
}

Binding::Binding(std::weak_ptr<Object> target, std::string name, std::weak_ptr<Object> observable, std::string keyPath,
    std::shared_ptr<const ValueTransformer> transformer, ErasedAdapter adapter)
    : m_target(std::move(target))
    , m_name(std::move(name))
    , m_observable(std::move(observable))
    , m_keyPath(std::move(keyPath))
    , m_transformer(std::move(transformer))
    , m_adapter(std::move(adapter))
{
}

void Binding::registerErasedAdapter(const std::string& name, ErasedAdapter adapter)
{
    std::lock_guard lock(adapters().mutex);
    adapters().adapters.push_back({ name, std::move(adapter) });
}

std::optional<Binding::ErasedAdapter> Binding::adapterFor(Object& target, const std::string& name)
{
    static std::once_flag standardAdapters;
    // Done before locking, because registerErasedAdapter() takes the same mutex, which is not
    // recursive.
    std::call_once(standardAdapters, registerStandardBindingAdapters);
    std::lock_guard lock(adapters().mutex);
    const auto& registered = adapters().adapters;
    // Searched from the newest entry, so a later registration takes precedence over an earlier one
    // for the same name and object. accepts() runs under the lock and must not register adapters;
    // the result is a copy, usable after unlocking.
    for (auto adapter = registered.rbegin(); adapter != registered.rend(); ++adapter) {
        if (adapter->name == name && adapter->adapter.accepts(target))
            return adapter->adapter;
    }
    return std::nullopt;
}

void Binding::start(Object& target, Object& observable)
{
    // The binding owns both observations, so callbacks holding it strongly would keep it alive for
    // good.
    std::weak_ptr<Binding> weakThis = weak_from_this();
    m_keyPathObservation = observable.observeKeyPath(m_keyPath, [weakThis] {
        if (auto self = weakThis.lock())
            self->keyPathChanged();
    });
    // Without a reader and a key to watch, the binding works only from the observable to the
    // target.
    if (m_adapter.read && !m_adapter.changedKey.empty()) {
        m_targetObservation = target.addObserver(m_adapter.changedKey, [weakThis](const std::string&) {
            if (auto self = weakThis.lock())
                self->targetChanged();
        });
    }
    // The first value is applied after observing has begun, so no change falls between the two.
    update();
}

AnyValue Binding::value() const
{
    auto observable = m_observable.lock();
    if (!observable)
        return {};
    AnyValue value = observable->valueForKeyPath(m_keyPath);
    if (!m_transformer)
        return value;
    // An array of three elements gets three separate transformations. A value that is not an array
    // falls through and is transformed as a whole.
    if (m_adapter.transformsEachElement) {
        if (auto elements = value.elements()) {
            for (auto& element : *elements)
                element = m_transformer->transformedValue(element);
            return AnyValue(std::move(*elements));
        }
    }
    return m_transformer->transformedValue(value);
}

bool Binding::writeBack(const AnyValue& value)
{
    PLATFORM_ASSERT_MAIN_THREAD();
    // False covers a transformer that cannot be reversed, an observable that is gone and one that
    // refuses the value. ArrayController relies on it to undo a removal.
    if (m_transformer && !m_transformer->allowsReverseTransformation())
        return false;
    auto observable = m_observable.lock();
    return observable && observable->setValueForKeyPath(m_keyPath, m_transformer ? m_transformer->reverseTransformedValue(value) : value);
}

void Binding::keyPathChanged()
{
    if (RunLoop::isMainThread())
        return update();
    // The value is read when the task runs, not when it is queued, so the target gets what is
    // current by then. The binding may be gone in the meantime, hence the weak reference.
    DispatchQueue::main()->async([weakThis = weak_from_this()] {
        if (auto self = weakThis.lock())
            self->update();
    });
}

void Binding::update()
{
    auto target = m_target.lock();
    if (!target)
        return;
    // Applying a value can make the target announce a change of its own; the flag lets
    // targetChanged() ignore it instead of writing the same value back.
    m_updating = true;
    m_adapter.apply(*target, value());
    m_updating = false;
}

void Binding::targetChanged()
{
    auto target = m_target.lock();
    if (m_updating || !target)
        return;
    writeBack(m_adapter.read(*target));
}

}
