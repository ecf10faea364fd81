#pragma once
// The core reaches its windows only through abstract dialog interfaces, made
// by interface type from a process-wide registry of creators that main fills
// at start-up. Each dialog owns the handler (implemented by the core) through
// which its window calls back. GUI thread only.
//
//     vzuibase::registerCreator(typeid(CVZSystemTrayIconBase), &makeTrayIcon);
//     auto* tray = vzuibase::createObject<CVZSystemTrayIconBase>();

#include <cstdint>
#include <typeinfo>

namespace vzuibase {

class IVZHandler;
class IVZUIControlBase;

class CVZObject
{
public:
    CVZObject() = default;
    virtual ~CVZObject() = default;
    CVZObject(const CVZObject&) = delete;
    CVZObject& operator=(const CVZObject&) = delete;
};

class CVZUIObject : public CVZObject
{
public:
    ~CVZUIObject() override = default;
};

class CVZDialogBase : public CVZUIObject
{
public:
    // Deletes the attached handler, if any.
    ~CVZDialogBase() override;
    // Null for a dialog without a window (the tray icon).
    virtual IVZUIControlBase* getUIControl() = 0;

    // The dialog owns the handler from now on; a previous one is deleted.
    void setHandler(IVZHandler* handler);
    IVZHandler* handler() const { return m_handler; }

private:
    IVZHandler* m_handler = nullptr; // owned
};

class IVZHandler : public CVZObject
{
public:
    ~IVZHandler() override = default;
    void setDialog(CVZDialogBase* dialog) { m_dialog = dialog; }
    CVZDialogBase* dialog() const { return m_dialog; }

private:
    CVZDialogBase* m_dialog = nullptr; // not owned: the dialog owns us
};

// The window part of a dialog: show, hide, geometry, visibility, close.
class IVZUIControlBase : public CVZObject
{
public:
    ~IVZUIControlBase() override = default;
    virtual void showControl() = 0;
    virtual void hideControl() = 0;
    virtual void getControlRect(int* left, int* top, int* right, int* bottom) = 0;
    virtual void setControlRect(int x, int y, int width, int height) = 0;
    virtual bool isControlVisible() = 0;
    // 0 closed, -1 refused.
    virtual int closeControl() = 0;
};

// Message box made through the second registry; no window implements it.
class CVZMessageBoxBase : public CVZDialogBase
{
public:
    ~CVZMessageBoxBase() override = default;
    virtual void reserved() = 0;
    virtual int showBox(std::intptr_t a, std::intptr_t b, std::intptr_t c, std::intptr_t d,
                        std::intptr_t parent) = 0;
};

using CreatorFunc = CVZDialogBase* (*)();
using CreatorFunc2 = CVZDialogBase* (*)(int, int);
using EventCallback = int (*)(unsigned kind, int flag);

// A second registration of the same type replaces the first.
void registerCreator(const std::type_info& type, CreatorFunc creator);
// A new dialog the caller owns, or null when the type has no creator.
CVZDialogBase* createObject(const std::type_info& type);
void registerCreator2(const std::type_info& type, CreatorFunc2 creator);
// Null when the type has no creator or a is 0.
CVZDialogBase* createObject2(const std::type_info& type, int a, int b);
// Through a CVZMessageBoxBase of the second registry; 0 when there is none.
int showMessageBox(std::intptr_t a, std::intptr_t b, std::intptr_t c, std::intptr_t d, std::intptr_t parent);

void setEventCallback(EventCallback callback);
EventCallback eventCallback();
// The installed callback's result; 0 when none is installed.
int fireEvent(unsigned kind, int flag);

// Number of creators in each registry (empty until main registers them).
int creatorCount();
int creatorCount2();

// The dialog of interface T, or null (no creator, or the creator made
// something else, which is then deleted).
template <class T> T* createObject()
{
    CVZDialogBase* object = createObject(typeid(T));
    T* typed = dynamic_cast<T*>(object);
    if (!typed)
        delete object;
    return typed;
}

} // namespace vzuibase
