#pragma once
// Fills the address templates that server.xml holds (KefuModuleLoginURL and
// its siblings). The templates come from a file the user or an installer can
// edit, so they are never handed to printf: each conversion is checked
// against the argument it takes. A template whose conversions do not fit its
// arguments fills to nothing (the caller logs it), never to undefined
// behaviour.
//
// Conversions: "%d" and "%i" take an int, "%s" a text, "%%" is a percent
// sign. Any other conversion (widths, length modifiers, "%n", "%x" ...), a
// conversion without its argument, or one whose argument has the other type
// makes the template unusable. A template may use fewer arguments than it is
// given (the rest are ignored, as printf does).

#include <optional>
#include <string>
#include <vector>

namespace vzcore {

struct SVZTemplateArg
{
    SVZTemplateArg(int value) : isText(false), number(value) {}
    SVZTemplateArg(std::string value) : isText(true), text(std::move(value)) {}
    SVZTemplateArg(const char* value) : isText(true), text(value ? value : "") {}

    bool isText;
    int number = 0;
    std::string text;
};

// The filled text, or nothing when the template does not fit the arguments.
std::optional<std::string> fillTemplate(const std::string& format, const std::vector<SVZTemplateArg>& args);

// The visible cap of a filled address: at most maxBytes - 1 bytes are kept.
std::string capText(std::string text, size_t maxBytes);

} // namespace vzcore
