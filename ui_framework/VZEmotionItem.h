#pragma once
// One emoticon of the client's set: its display name, the symbol that stands
// for it in chat messages, the paths of its (possibly animated) picture and
// of its still picture, and its textual form. A plain value; copying copies
// every field.

#include <QString>

class SVZEmotionItem
{
public:
    const QString& name() const { return m_name; }
    void setName(const QString& name) { m_name = name; }
    const QString& symbol() const { return m_symbol; }
    void setSymbol(const QString& symbol) { m_symbol = symbol; }
    const QString& picPath() const { return m_picPath; }
    void setPicPath(const QString& path) { m_picPath = path; }
    const QString& fixPath() const { return m_fixPath; }
    void setFixPath(const QString& path) { m_fixPath = path; }
    const QString& textSymbol() const { return m_textSymbol; }
    void setTextSymbol(const QString& textSymbol) { m_textSymbol = textSymbol; }
    // True for an item read from the set's file.
    bool flag() const { return m_flag; }
    void setFlag(bool flag) { m_flag = flag; }

private:
    QString m_name;
    QString m_symbol;
    QString m_picPath;
    QString m_fixPath;
    QString m_textSymbol;
    bool m_flag = false;
};
