#include <cstdio>

// The main application's program. Its start-up and preference panes are not built yet; the
// bundle and its Info.plist already give the helper its main application (the peer check, the
// notifications' sender and the update glue rely on them).
int main()
{
    std::fputs("Ampora: the preferences application is not built yet; the helper runs on its own.\n", stderr);
    return 0;
}
