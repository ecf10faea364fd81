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

void readField(const XmlRpc::XmlRpcValue& v, const char* key, int& field)
{
    if (const XmlRpc::XmlRpcValue* member = findMember(v, key))
        field = intOf(*member);
}

void readField(const XmlRpc::XmlRpcValue& v, const char* key, std::string& field)
{
    if (const XmlRpc::XmlRpcValue* member = findMember(v, key))
        field = stringOf(*member);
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
