#pragma once
// Shared conversions of the generated remote entities: reading and writing
// their int and string members as XML-RPC struct members, and the list
// converters. The generated classes call these and add nothing but names.

#include "XmlRpcValue.h"

#include <ostream>
#include <string>
#include <vector>

namespace vzrpc {

// The member `key` of a struct value; null when v is no struct or lacks it.
const XmlRpc::XmlRpcValue* findMember(const XmlRpc::XmlRpcValue& v, const char* key);

// An XML-RPC int read as an int field: an invalid value reads as 0, any other
// type throws the codec's "type error".
int intOf(const XmlRpc::XmlRpcValue& v);
// The same for string fields.
std::string stringOf(const XmlRpc::XmlRpcValue& v);

// A present member replaces the field (true); an absent one leaves it as it
// was (false).
bool readField(const XmlRpc::XmlRpcValue& v, const char* key, int& field);
bool readField(const XmlRpc::XmlRpcValue& v, const char* key, std::string& field);

// One line of the text dump: "<name> = <value>".
void dumpField(std::ostream& os, const char* name, int value);
void dumpField(std::ostream& os, const char* name, const std::string& value);
// A secret member (a password) is never written out in the clear.
void dumpSecretField(std::ostream& os, const char* name);
void dumpRule(std::ostream& os);

// One element per array element, built from it in order; anything but a
// non-empty array gives an empty list. A member of the wrong type inside an
// element throws and no list results.
template <class E> std::vector<E> listFromXmlOf(const XmlRpc::XmlRpcValue& v)
{
    std::vector<E> list;
    if (v.getType() != XmlRpc::XmlRpcValue::TypeArray)
        return list;
    list.reserve(std::size_t(v.size()));
    for (int i = 0; i < v.size(); ++i)
        list.emplace_back(v[i]);
    return list;
}

// An array of the items' structs; an empty list still gives an (empty) array.
template <class E> void listToXmlOf(const std::vector<E>& items, XmlRpc::XmlRpcValue& out)
{
    out.invalidate();
    out.setSize(int(items.size()));
    for (std::size_t i = 0; i < items.size(); ++i)
        items[i].toXml(out[int(i)]);
}

} // namespace vzrpc
