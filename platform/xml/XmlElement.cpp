/*
 * Implements the element tree. Attribute and child lookups compare names with sameName, which
 * ignores case, and take the first match. setAttribute and setAttributes both treat an empty value
 * as a removal. Children are owned through unique_ptr and are torn down by destroyChildren, which
 * both the destructor and clear() call.
 */
#include "platform/xml/XmlElement.h"

#include <QHash>

XmlElement::XmlElement(const QString& name) : m_name(name) {}

XmlElement::~XmlElement()
{
    destroyChildren();
}

bool XmlElement::isBlank(QStringView value)
{
    // Any character above code 32 makes the value not blank, so an empty view counts as blank.
    for (QChar c : value) {
        if (c.unicode() > 32)
            return false;
    }
    return true;
}

bool XmlElement::sameName(QStringView a, QStringView b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

bool XmlElement::hasAttribute(QStringView name) const
{
    for (const XmlAttribute& a : m_attributes) {
        if (sameName(a.name, name))
            return true;
    }
    return false;
}

QString XmlElement::attribute(QStringView name) const
{
    for (const XmlAttribute& a : m_attributes) {
        if (sameName(a.name, name))
            return a.value;
    }
    return QString();
}

void XmlElement::setAttribute(const QString& name, const QString& value)
{
    // Only the first matching attribute is changed, so setting "ID" when "id" exists keeps the
    // spelling "id" and its position.
    for (qsizetype i = 0; i < m_attributes.size(); ++i) {
        if (sameName(m_attributes[i].name, name)) {
            if (value.isEmpty())
                m_attributes.removeAt(i);
            else
                m_attributes[i].value = value;
            return;
        }
    }
    if (!value.isEmpty())
        m_attributes.append({name, value});
}

void XmlElement::setAttributes(const QList<XmlAttribute>& attributes)
{
    // Removals are marked and dropped at the end, so the indices in the map stay valid.
    QHash<QString, qsizetype> index;
    // Keys are case-folded so that "ID" and "id" land on the same entry.
    for (qsizetype i = 0; i < m_attributes.size(); ++i)
        index.insert(m_attributes[i].name.toCaseFolded(), i);
    // These flags run parallel to m_attributes and grow with every append, so an index found in
    // the map always points at its own flag.
    std::vector<bool> removed(size_t(m_attributes.size()), false);
    for (const XmlAttribute& a : attributes) {
        const QString key = a.name.toCaseFolded();
        const auto found = index.constFind(key);
        if (found != index.constEnd()) {
            if (a.value.isEmpty()) {
                removed[size_t(*found)] = true;
                // Dropping the key means that a later pair with the same name is appended anew.
                // For example, with "a" present, the input [{"a",""},{"A","x"}] removes "a" and
                // then adds "A" at the end.
                index.erase(found);
            } else {
                m_attributes[*found].value = a.value;
            }
        } else if (!a.value.isEmpty()) {
            // The new index is the size before the append, which is the slot the pair will take.
            index.insert(key, m_attributes.size());
            m_attributes.append(a);
            removed.push_back(false);
        }
    }
    // Compacts the list in place, so the kept attributes stay in their order.
    qsizetype kept = 0;
    for (qsizetype i = 0; i < m_attributes.size(); ++i) {
        if (removed[size_t(i)])
            continue;
        if (kept != i)
            m_attributes[kept] = std::move(m_attributes[i]);
        ++kept;
    }
    m_attributes.resize(kept);
}

XmlElement* XmlElement::child(QStringView name)
{
    for (const auto& c : m_children) {
        if (sameName(c->m_name, name))
            return c.get();
    }
    return nullptr;
}

const XmlElement* XmlElement::child(QStringView name) const
{
    return const_cast<XmlElement*>(this)->child(name);
}

XmlElement* XmlElement::appendChild(const QString& name)
{
    m_children.push_back(std::make_unique<XmlElement>(name));
    return m_children.back().get();
}

std::unique_ptr<XmlElement> XmlElement::takeChild(qsizetype index)
{
    // The index must be in [0, childCount()), because it is not checked here.
    auto taken = std::move(m_children[size_t(index)]);
    m_children.erase(m_children.begin() + index);
    return taken;
}

void XmlElement::clear()
{
    m_name.clear();
    m_text.clear();
    m_attributes.clear();
    destroyChildren();
}

void XmlElement::destroyChildren()
{
    // Iterative, so a deeply nested tree read from a damaged text cannot exhaust the stack.
    std::vector<std::unique_ptr<XmlElement>> pending = std::move(m_children);
    m_children.clear();
    while (!pending.empty()) {
        std::unique_ptr<XmlElement> e = std::move(pending.back());
        pending.pop_back();
        for (auto& c : e->m_children)
            pending.push_back(std::move(c));
        // Clears the moved-from pointers, so the destructor of e at the end of each loop pass
        // finds no children and does not recurse.
        e->m_children.clear();
    }
}
