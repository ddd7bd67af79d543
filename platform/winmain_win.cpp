// Windows GUI entry: splits the wide command line, converts each argument to
// the ANSI code page and calls main with a null-terminated vector.
#include <windows.h>
#include <shellapi.h>

#include <vector>

int main(int argc, char *argv[]);

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int)
{
    int argc = 0;
    LPWSTR *wargv = CommandLineToArgvW(GetCommandLineW(), &argc);
    if (!wargv)
        return -1;

    std::vector<char *> argv;
    argv.reserve(static_cast<size_t>(argc) + 1);
    for (int i = 0; i < argc; ++i) {
        const int size = WideCharToMultiByte(0, 0, wargv[i], -1, nullptr, 0, nullptr, nullptr);
        char *arg = new char[size > 0 ? size : 1];
        arg[0] = '\0';
        if (size > 0)
            WideCharToMultiByte(0, 0, wargv[i], -1, arg, size, nullptr, nullptr);
        argv.push_back(arg);
    }
    argv.push_back(nullptr);
    LocalFree(wargv);

    const int result = main(argc, argv.data());

    for (char *arg : argv)
        delete[] arg;
    return result;
}
