#include "VZMessageBox.h"

#include <cstdio>
#include <utility>

namespace {

VZMessageBoxFunction& currentFunction()
{
    static VZMessageBoxFunction function;
    return function;
}

void writeToStderr(const std::string& text, const std::string& caption)
{
    if (caption.empty())
        std::fprintf(stderr, "%s\n", text.c_str());
    else
        std::fprintf(stderr, "%s: %s\n", caption.c_str(), text.c_str());
    std::fflush(stderr);
}

} // namespace

void showMessageBox(const std::string& text, const std::string& caption)
{
    // A copy, so that the function may replace itself while it runs.
    const VZMessageBoxFunction function = currentFunction();
    if (function)
        function(text, caption);
    else
        writeToStderr(text, caption);
}

VZMessageBoxFunction setMessageBoxFunction(VZMessageBoxFunction function)
{
    VZMessageBoxFunction previous = std::move(currentFunction());
    currentFunction() = std::move(function);
    return previous;
}
