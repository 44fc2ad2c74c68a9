#include "caldav/dav_xml.h"

#include <QXmlStreamReader>
#include <QXmlStreamWriter>

namespace rolmena::caldav {

namespace {

QString Qualified(const QXmlStreamReader& reader) {
    return reader.namespaceUri().toString() + QLatin1Char(' ') + reader.name().toString();
}

bool Is(const QXmlStreamReader& reader, const char* nameSpace, const char* name) {
    return reader.namespaceUri() == QLatin1String(nameSpace) &&
           reader.name() == QLatin1String(name);
}

// "HTTP/1.1 200 OK" gives 200.
int StatusCode(const QString& line) {
    const QStringList words = line.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    return words.size() >= 2 ? words[1].toInt() : 0;
}

// Reads one property element, the reader on its start.
DavProperty ReadProperty(QXmlStreamReader& reader) {
    DavProperty property;
    int depth = 0;
    QString text;
    while (!reader.atEnd()) {
        const QXmlStreamReader::TokenType token = reader.readNext();
        if (token == QXmlStreamReader::StartElement) {
            ++depth;
            if (depth == 1) {
                property.children.append(Qualified(reader));
            }
            if (Is(reader, kDavNamespace, "href")) {
                property.hrefs.append(reader.readElementText().trimmed());
                --depth;
            } else if (Is(reader, kCalDavNamespace, "comp")) {
                property.compNames.append(
                    reader.attributes().value(QStringLiteral("name")).toString().toUpper());
            }
        } else if (token == QXmlStreamReader::EndElement) {
            if (depth == 0) {
                break;
            }
            --depth;
        } else if (token == QXmlStreamReader::Characters && depth == 0) {
            text += reader.text();
        }
    }
    property.text = text.trimmed();
    return property;
}

// Reads a <propstat>: its properties, kept only when its status is 200.
void ReadPropstat(QXmlStreamReader& reader, DavResource& resource) {
    std::map<QString, DavProperty> found;
    int status = 0;
    while (reader.readNextStartElement()) {
        if (Is(reader, kDavNamespace, "prop")) {
            while (reader.readNextStartElement()) {
                const QString name = Qualified(reader);
                found[name] = ReadProperty(reader);
            }
        } else if (Is(reader, kDavNamespace, "status")) {
            status = StatusCode(reader.readElementText());
        } else {
            reader.skipCurrentElement();
        }
    }
    if (status / 100 == 2) {
        resource.properties.merge(found);
    }
}

DavResource ReadResponse(QXmlStreamReader& reader) {
    DavResource resource;
    while (reader.readNextStartElement()) {
        if (Is(reader, kDavNamespace, "href")) {
            resource.href = reader.readElementText().trimmed();
        } else if (Is(reader, kDavNamespace, "status")) {
            resource.status = StatusCode(reader.readElementText());
        } else if (Is(reader, kDavNamespace, "propstat")) {
            ReadPropstat(reader, resource);
        } else {
            reader.skipCurrentElement();
        }
    }
    return resource;
}

QByteArray Propfind(const std::vector<std::pair<const char*, const char*>>& properties) {
    QByteArray body;
    QXmlStreamWriter writer(&body);
    writer.writeStartDocument();
    writer.writeNamespace(QString::fromLatin1(kDavNamespace), QStringLiteral("D"));
    writer.writeNamespace(QString::fromLatin1(kCalDavNamespace), QStringLiteral("C"));
    writer.writeStartElement(QString::fromLatin1(kDavNamespace), QStringLiteral("propfind"));
    writer.writeStartElement(QString::fromLatin1(kDavNamespace), QStringLiteral("prop"));
    for (const auto& [nameSpace, name] : properties) {
        writer.writeEmptyElement(QString::fromLatin1(nameSpace), QString::fromLatin1(name));
    }
    writer.writeEndElement();
    writer.writeEndElement();
    writer.writeEndDocument();
    return body;
}

}  // namespace

QString PropertyName(const char* nameSpace, const char* name) {
    return QString::fromLatin1(nameSpace) + QLatin1Char(' ') + QString::fromLatin1(name);
}

const DavProperty* DavResource::Find(const char* nameSpace, const char* name) const {
    const auto found = properties.find(PropertyName(nameSpace, name));
    return found == properties.end() ? nullptr : &found->second;
}

MultiStatus ParseMultiStatus(const QByteArray& body) {
    MultiStatus answer;
    QXmlStreamReader reader(body);
    if (!reader.readNextStartElement() || !Is(reader, kDavNamespace, "multistatus")) {
        return answer;
    }
    while (reader.readNextStartElement()) {
        if (Is(reader, kDavNamespace, "response")) {
            answer.resources.push_back(ReadResponse(reader));
        } else {
            reader.skipCurrentElement();
        }
    }
    answer.ok = !reader.hasError();
    if (!answer.ok) {
        answer.resources.clear();
    }
    return answer;
}

QByteArray PrincipalQuery() {
    return Propfind({{kDavNamespace, "current-user-principal"}});
}

QByteArray CalendarHomeQuery() {
    return Propfind({{kCalDavNamespace, "calendar-home-set"}});
}

QByteArray CalendarListQuery() {
    return Propfind({{kDavNamespace, "resourcetype"},
                     {kDavNamespace, "displayname"},
                     {kCalDavNamespace, "supported-calendar-component-set"}});
}

QByteArray EtagQuery() {
    return Propfind({{kDavNamespace, "resourcetype"}, {kDavNamespace, "getetag"}});
}

QByteArray MakeCalendarBody(const QString& displayName) {
    QByteArray body;
    QXmlStreamWriter writer(&body);
    const QString dav = QString::fromLatin1(kDavNamespace);
    const QString caldav = QString::fromLatin1(kCalDavNamespace);
    writer.writeStartDocument();
    writer.writeNamespace(dav, QStringLiteral("D"));
    writer.writeNamespace(caldav, QStringLiteral("C"));
    writer.writeStartElement(caldav, QStringLiteral("mkcalendar"));
    writer.writeStartElement(dav, QStringLiteral("set"));
    writer.writeStartElement(dav, QStringLiteral("prop"));
    writer.writeTextElement(dav, QStringLiteral("displayname"), displayName);
    writer.writeStartElement(caldav, QStringLiteral("supported-calendar-component-set"));
    writer.writeEmptyElement(caldav, QStringLiteral("comp"));
    writer.writeAttribute(QStringLiteral("name"), QStringLiteral("VEVENT"));
    writer.writeEndElement();
    writer.writeEndElement();
    writer.writeEndElement();
    writer.writeEndElement();
    writer.writeEndDocument();
    return body;
}

}  // namespace rolmena::caldav
