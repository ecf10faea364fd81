#include "VZUIBase.h"

#include <map>
#include <string>

namespace vzuibase {

namespace {

// Function-local statics: they exist before any caller, whatever the order
// in which the other globals of the process are built.
std::map<std::string, CreatorFunc>& creators()
{
    static std::map<std::string, CreatorFunc> registry;
    return registry;
}

std::map<std::string, CreatorFunc2>& creators2()
{
    static std::map<std::string, CreatorFunc2> registry;
    return registry;
}

EventCallback& installedCallback()
{
    static EventCallback callback = nullptr;
    return callback;
}

} // namespace

CVZDialogBase::~CVZDialogBase()
{
    delete m_handler;
}

void CVZDialogBase::setHandler(IVZHandler* handler)
{
    if (handler == m_handler)
        return;
    delete m_handler;
    m_handler = handler;
}

void registerCreator(const std::type_info& type, CreatorFunc creator)
{
    creators()[type.name()] = creator;
}

CVZDialogBase* createObject(const std::type_info& type)
{
    const auto found = creators().find(type.name());
    if (found == creators().end() || !found->second)
        return nullptr;
    return found->second();
}

void registerCreator2(const std::type_info& type, CreatorFunc2 creator)
{
    creators2()[type.name()] = creator;
}

CVZDialogBase* createObject2(const std::type_info& type, int a, int b)
{
    const auto found = creators2().find(type.name());
    if (found == creators2().end() || !found->second || a == 0)
        return nullptr;
    return found->second(a, b);
}

int showMessageBox(std::intptr_t a, std::intptr_t b, std::intptr_t c, std::intptr_t d, std::intptr_t parent)
{
    CVZDialogBase* object = createObject2(typeid(CVZMessageBoxBase), int(parent), 1223423);
    auto* box = dynamic_cast<CVZMessageBoxBase*>(object);
    if (!box) {
        delete object;
        return 0;
    }
    const int result = box->showBox(a, b, c, d, parent);
    delete box;
    return result;
}

void setEventCallback(EventCallback callback)
{
    installedCallback() = callback;
}

EventCallback eventCallback()
{
    return installedCallback();
}

int fireEvent(unsigned kind, int flag)
{
    EventCallback callback = installedCallback();
    return callback ? callback(kind, flag) : 0;
}

int creatorCount()
{
    return int(creators().size());
}

int creatorCount2()
{
    return int(creators2().size());
}

} // namespace vzuibase
