#pragma once
// Reference-counted holders and the value handles through which visitors,
// clerks, groups, web sites, files and chat records are shared between the
// managers, the core and the windows. GUI thread only: the counts are plain.

#include "VZContact.h"
#include "VZRecords.h"

#include <QMetaType>

#include <type_traits>

// The part of every holder that handles of a base type can share: the count
// and the typed deleter behind the virtual destructor.
class CVZReferHolder
{
public:
    CVZReferHolder() = default;
    CVZReferHolder(const CVZReferHolder&) = delete;
    CVZReferHolder& operator=(const CVZReferHolder&) = delete;
    virtual ~CVZReferHolder() = default;

    int refCount = 1;
};

// Owns one object of type T; its last handle destroys it.
template <class T> class CVZReferObject : public CVZReferHolder
{
public:
    explicit CVZReferObject(T* held) : object(held) {}
    ~CVZReferObject() override
    {
        delete object;
        object = nullptr;
    }

    T* object;
};

// A value handle: every handle refers to a holder from its construction on.
// A handle of a base type may share the holder of a derived object, so the
// handle keeps the holder and a pointer to the object seen as T.
template <class T> class TVZRefer
{
public:
    using element_type = T;

    TVZRefer() : TVZRefer(new T) {}
    explicit TVZRefer(const T& object) : TVZRefer(new T(object)) {}

    TVZRefer(const TVZRefer& other) : m_holder(other.m_holder), m_object(other.m_object)
    {
        ++m_holder->refCount;
    }

    // Base handle from a derived one (a contact handle from a visitor handle):
    // shares the holder.
    template <class U, class = std::enable_if_t<std::is_base_of<T, U>::value && !std::is_same<T, U>::value>>
    TVZRefer(const TVZRefer<U>& other) : m_holder(other.holder()), m_object(other.get())
    {
        ++m_holder->refCount;
    }

    // Derived handle from a base one (a visitor handle from a contact
    // handle): shares the holder only when the object's dynamic type is a T,
    // otherwise holds a fresh default object.
    template <class U,
              class = std::enable_if_t<std::is_base_of<U, T>::value && !std::is_same<T, U>::value &&
                                       std::is_polymorphic<U>::value>,
              class = void>
    explicit TVZRefer(const TVZRefer<U>& other)
    {
        if (T* object = dynamic_cast<T*>(other.get())) {
            m_holder = other.holder();
            m_object = object;
            ++m_holder->refCount;
        } else {
            adopt(new T);
        }
    }

    ~TVZRefer() { release(); }

    TVZRefer& operator=(const TVZRefer& other)
    {
        if (m_holder != other.m_holder) {
            ++other.m_holder->refCount;
            release();
            m_holder = other.m_holder;
        }
        m_object = other.m_object;
        return *this;
    }

    T* get() const { return m_object; }
    T* operator->() const { return m_object; }
    T& operator*() const { return *m_object; }

    CVZReferHolder* holder() const { return m_holder; }
    int refCount() const { return m_holder->refCount; }

private:
    explicit TVZRefer(T* created) { adopt(created); }

    void adopt(T* created)
    {
        m_holder = new CVZReferObject<T>(created); // owned through the count
        m_object = created;
    }

    void release()
    {
        if (--m_holder->refCount == 0)
            delete m_holder;
        m_holder = nullptr;
        m_object = nullptr;
    }

    CVZReferHolder* m_holder = nullptr;
    T* m_object = nullptr;
};

using TVZVisitorRefer = TVZRefer<CVZVisitor>;
using TVZClerkRefer = TVZRefer<CVZClerk>;
using TVZClerkGroupRefer = TVZRefer<CVZClerkGroup>;
using TVZFrequentFileRefer = TVZRefer<CVZFrequentFile>;
using TVZFrequentFileGroupRefer = TVZRefer<CVZFrequentFileGroup>;
using TVZContactRefer = TVZRefer<CVZContact>;
using TVZWebsiteRefer = TVZRefer<CVZWebsite>;

Q_DECLARE_METATYPE(TVZVisitorRefer)
Q_DECLARE_METATYPE(TVZClerkRefer)
Q_DECLARE_METATYPE(TVZClerkGroupRefer)
Q_DECLARE_METATYPE(TVZFrequentFileRefer)
Q_DECLARE_METATYPE(TVZFrequentFileGroupRefer)

// Registers the five handle meta types under their names, so that handles
// pass through queued connections sharing their holder. Call once at start.
void registerReferMetaTypes();
