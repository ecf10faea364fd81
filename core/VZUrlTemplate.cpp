#include "VZUrlTemplate.h"

namespace vzcore {

std::optional<std::string> fillTemplate(const std::string& format, const std::vector<SVZTemplateArg>& args)
{
    std::string out;
    out.reserve(format.size() + 64);
    size_t next = 0;
    for (size_t i = 0; i < format.size(); ++i) {
        const char c = format[i];
        if (c != '%') {
            out.push_back(c);
            continue;
        }
        if (i + 1 >= format.size()) {
            return std::nullopt; // a lone "%" at the end
        }
        const char conversion = format[++i];
        if (conversion == '%') {
            out.push_back('%');
            continue;
        }
        const bool wantsNumber = conversion == 'd' || conversion == 'i';
        const bool wantsText = conversion == 's';
        if ((!wantsNumber && !wantsText) || next >= args.size()) {
            return std::nullopt;
        }
        const SVZTemplateArg& arg = args[next++];
        if (arg.isText != wantsText) {
            return std::nullopt;
        }
        out += wantsText ? arg.text : std::to_string(arg.number);
    }
    return out;
}

std::string capText(std::string text, size_t maxBytes)
{
    if (maxBytes > 0 && text.size() > maxBytes - 1) {
        text.resize(maxBytes - 1);
    }
    return text;
}

} // namespace vzcore
