#pragma once

#include <QList>
#include <QString>
#include <QStringView>

#include <memory>
#include <vector>

struct XmlAttribute
{
    QString name;
    QString value;
};

// One element of the XML text form: a name, a text value, attributes and owned children.
// Name lookups ignore letter case and take the first match.
class XmlElement
{
  public:
    explicit XmlElement(const QString& name = QString());
    ~XmlElement();
    XmlElement(const XmlElement&) = delete;
    XmlElement& operator=(const XmlElement&) = delete;

    const QString& name() const { return m_name; }
    void setName(const QString& name) { m_name = name; }
    const QString& text() const { return m_text; }
    void setText(const QString& text) { m_text = text; }

    const QList<XmlAttribute>& attributes() const { return m_attributes; }
    bool hasAttribute(QStringView name) const;
    // Empty when the attribute is absent.
    QString attribute(QStringView name) const;
    // An empty value removes the attribute; an existing one keeps its place and spelling.
    void setAttribute(const QString& name, const QString& value);
    // setAttribute for each pair in order, without a quadratic scan on long lists.
    void setAttributes(const QList<XmlAttribute>& attributes);

    qsizetype childCount() const { return qsizetype(m_children.size()); }
    XmlElement* childAt(qsizetype index) { return m_children[size_t(index)].get(); }
    const XmlElement* childAt(qsizetype index) const { return m_children[size_t(index)].get(); }
    XmlElement* child(QStringView name);
    const XmlElement* child(QStringView name) const;
    XmlElement* appendChild(const QString& name);
    std::unique_ptr<XmlElement> takeChild(qsizetype index);
    void removeChild(qsizetype index) { takeChild(index); }

    // Name, text, attributes and children all go.
    void clear();

    // Nothing left after dropping characters of code 32 or less from both ends.
    static bool isBlank(QStringView value);
    static bool sameName(QStringView a, QStringView b);

    // Levels below the root the text form keeps. The documents use three; the reader drops
    // deeper content as damage and the writer indents no further, so a damaged text cannot make
    // the written one grow with the square of its depth.
    static constexpr qsizetype maxDepth = 32;

  private:
    void destroyChildren();

    QString m_name;
    QString m_text;
    QList<XmlAttribute> m_attributes;
    std::vector<std::unique_ptr<XmlElement>> m_children;
};
