#include "VZRpcEntity.h"

namespace vzrpc {

const XmlRpc::XmlRpcValue* findMember(const XmlRpc::XmlRpcValue& v, const char* key)
{
    return v.findMember(key);
}

int intOf(const XmlRpc::XmlRpcValue& v)
{
    if (!v.valid())
        return 0;
    return static_cast<const int&>(v);
}

std::string stringOf(const XmlRpc::XmlRpcValue& v)
{
    if (!v.valid())
        return std::string();
    return static_cast<const std::string&>(v);
}

bool readField(const XmlRpc::XmlRpcValue& v, const char* key, int& field)
{
    const XmlRpc::XmlRpcValue* member = findMember(v, key);
    if (member)
        field = intOf(*member);
    return member != nullptr;
}

bool readField(const XmlRpc::XmlRpcValue& v, const char* key, std::string& field)
{
    const XmlRpc::XmlRpcValue* member = findMember(v, key);
    if (member)
        field = stringOf(*member);
    return member != nullptr;
}

void dumpField(std::ostream& os, const char* name, int value)
{
    os << name << " = " << value << std::endl;
}

void dumpField(std::ostream& os, const char* name, const std::string& value)
{
    os << name << " = " << value << std::endl;
}

void dumpSecretField(std::ostream& os, const char* name)
{
    os << name << " = ********" << std::endl;
}

void dumpRule(std::ostream& os)
{
    os << "-------------------------------------" << std::endl;
}

} // namespace vzrpc
