#pragma once
// The stored design properties of a user control (a digit cell, the stop-name strip): named values
// kept with the window that holds the control. Keys match without regard to case, as the stored layout
// data holds them in lower case ("keta", "value", "userset").

#include <QList>
#include <QString>
#include <QVariant>
#include <utility>

class PropertyBag {
  public:
    // The stored value of `key`, or `defaultValue` when the bag has none.
    QVariant ReadProperty(const QString& key, const QVariant& defaultValue = {}) const {
        const qsizetype i = find(key);
        return i < 0 ? defaultValue : m_items[i].second;
    }

    // Stores `value` under `key`; a value equal to `defaultValue` is omitted (and any old one removed).
    void WriteProperty(const QString& key, const QVariant& value, const QVariant& defaultValue = {}) {
        const qsizetype i = find(key);
        const bool isDefault =
            defaultValue.isValid() && value == defaultValue && value.typeId() == defaultValue.typeId();
        if (isDefault) {
            if (i >= 0) m_items.removeAt(i);
            return;
        }
        if (i >= 0)
            m_items[i].second = value;
        else
            m_items.append({key, value});
    }

    bool contains(const QString& key) const { return find(key) >= 0; }
    qsizetype size() const { return m_items.size(); }
    const QList<std::pair<QString, QVariant>>& items() const { return m_items; }

  private:
    qsizetype find(const QString& key) const {
        for (qsizetype i = 0; i < m_items.size(); ++i)
            if (m_items[i].first.compare(key, Qt::CaseInsensitive) == 0) return i;
        return -1;
    }

    QList<std::pair<QString, QVariant>> m_items; // in the order written
};
