#include "CommandLineArguments.h"

#include <algorithm>

#if defined(_WIN32)
#include <windows.h>

#include <shellapi.h>
#endif

std::vector<std::string> CommandLineArguments::get (int argc, char** argv)
{
#if defined(_WIN32)
    int count = 0;

    if (auto** wide = ::CommandLineToArgvW (::GetCommandLineW(), &count); wide != nullptr)
    {
        std::vector<std::string> arguments;
        arguments.reserve ((size_t) count);

        for (int i = 0; i < count; ++i)
        {
            // A lone surrogate, which a name may hold but UTF-8 cannot, comes
            // out as U+FFFD: that entry is then no file found.
            const auto bytes = ::WideCharToMultiByte (CP_UTF8, 0, wide[i], -1, nullptr, 0, nullptr, nullptr);
            std::string argument ((size_t) std::max (bytes, 1), '\0');

            if (bytes > 0)
                ::WideCharToMultiByte (CP_UTF8, 0, wide[i], -1, argument.data(), bytes, nullptr, nullptr);

            argument.resize (argument.size() - 1); // the terminating NUL
            arguments.push_back (std::move (argument));
        }

        ::LocalFree (wide);
        return arguments;
    }
#endif

    return { argv, argv + argc };
}
