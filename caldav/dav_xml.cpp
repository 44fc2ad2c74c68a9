/*
 * Writes the XML bodies for the calendar requests and reads a WebDAV multi-status incrementally.
 * MultiStatusParser keeps its whole position in a State: a QXmlStreamReader fed chunk by chunk, a
 * depth counter, and the depths at which the current response, propstat, prop and property opened,
 * each zero when closed. Start, End and Characters handle each token by checking those depths from
 * the innermost part outward, so each element is read in the context of the nearest open part.
 * Callers Feed any number of chunks and then call Finish once; ParseMultiStatus does both for a
 * body that is already whole.
 */
#include "caldav/dav_xml.h"

#include <QXmlStreamReader>
#include <QXmlStreamWriter>

namespace rolmena::caldav {

namespace {

// Namespace URI, a space, then the local name. This is the same key PropertyName builds, so names
// read from the server match those looked up with Find.
QString Qualified(const QXmlStreamReader& reader) {
    return reader.namespaceUri().toString() + QLatin1Char(' ') + reader.name().toString();
}

bool Is(const QXmlStreamReader& reader, const char* nameSpace, const char* name) {
    return reader.namespaceUri() == QLatin1String(nameSpace) &&
           reader.name() == QLatin1String(name);
}

// "HTTP/1.1 200 OK" gives 200.
int StatusCode(const QString& line) {
    // Split on spaces. Fewer than two words gives 0, as does a second word that is not a number,
    // since toInt returns 0 then; "HTTP/1.1 404 Not Found" gives 404.
    const QStringList words = line.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    return words.size() >= 2 ? words[1].toInt() : 0;
}

// Each pair, a namespace and a local name, is written as an empty element inside propfind/prop.
// The D and C prefixes are declared on the root so every listed property can use either namespace;
// the two end elements close prop, then propfind.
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

// Null when the resource has no such property, including one the server listed only under a
// non-2xx propstat.
const DavProperty* DavResource::Find(const char* nameSpace, const char* name) const {
    const auto found = properties.find(PropertyName(nameSpace, name));
    return found == properties.end() ? nullptr : &found->second;
}

// One Feed with the whole body, then Finish. A truncated body gives ok false, since the root never
// closes.
MultiStatus ParseMultiStatus(const QByteArray& body) {
    MultiStatusParser parser;
    parser.Feed(body);
    return parser.Finish();
}

// Where the reader stands: the elements open, and what is being built of
// the response, the propstat and the property they belong to.
struct MultiStatusParser::State {
    QXmlStreamReader reader;
    bool failed = false;
    // rootSeen flips at the first element, which must be multistatus; rootClosed is set only when
    // that element ends, and Finish requires it.
    bool rootSeen = false;
    bool rootClosed = false;
    MultiStatus answer;
    // The depth of each part being read, 0 when none is open.
    int depth = 0;
    int responseDepth = 0;
    int propstatDepth = 0;
    int propDepth = 0;
    int propertyDepth = 0;
    DavResource resource;
    // Properties of the propstat being read. They are held here because its status may follow the
    // prop, and they move into the resource only when that status turns out to be 2xx.
    std::map<QString, DavProperty> found;
    int propstatStatus = 0;
    QString propertyName;
    DavProperty property;
    // Text being gathered: an href, a status, or a property's own text.
    enum class Text { None, ResponseHref, ResponseStatus, PropstatStatus, PropertyHref } text =
        Text::None;
    // The depth of the element whose text is being gathered. End stores the text only when that
    // same depth closes, so text of elements nested inside it joins the value.
    int textDepth = 0;
    QString gathered;

    // Checks run from the innermost open part outward, and each returns, so an element deep inside
    // a property never counts as a response, propstat or prop. A response is recognised only at
    // depth 2, and an href, status or propstat only directly below the response.
    void Start() {
        ++depth;
        if (!rootSeen) {
            rootSeen = true;
            // Any other root marks the parser failed, and Feed's loop then stops.
            failed = !Is(reader, kDavNamespace, "multistatus");
            return;
        }
        if (responseDepth == 0) {
            if (depth == 2 && Is(reader, kDavNamespace, "response")) {
                responseDepth = depth;
                resource = DavResource{};
            }
            return;
        }
        if (propertyDepth != 0) {
            // Direct children of a property are recorded by qualified name, such as the kinds
            // listed in resourcetype; deeper elements are not.
            if (depth == propertyDepth + 1) {
                property.children.append(Qualified(reader));
            }
            // An href is gathered at any depth inside the property, but only when no other text is
            // being gathered. Each closed href adds one entry to hrefs.
            if (Is(reader, kDavNamespace, "href") && text == Text::None) {
                Gather(Text::PropertyHref);
            } else if (Is(reader, kCalDavNamespace, "comp")) {
                // Component names are upper-cased, so "vevent" and "VEVENT" from a server compare
                // the same.
                property.compNames.append(
                    reader.attributes().value(QStringLiteral("name")).toString().toUpper());
            }
            return;
        }
        if (propDepth != 0) {
            // Every direct child of prop is one property, and a fresh DavProperty replaces
            // whatever the previous one left.
            if (depth == propDepth + 1) {
                propertyDepth = depth;
                propertyName = Qualified(reader);
                property = DavProperty{};
                gathered.clear();
            }
            return;
        }
        if (propstatDepth != 0) {
            // Inside a propstat only a prop or status directly below it matters; other children
            // are skipped.
            if (depth == propstatDepth + 1) {
                if (Is(reader, kDavNamespace, "prop")) {
                    propDepth = depth;
                } else if (Is(reader, kDavNamespace, "status")) {
                    Gather(Text::PropstatStatus);
                }
            }
            return;
        }
        if (depth == responseDepth + 1) {
            if (Is(reader, kDavNamespace, "href")) {
                Gather(Text::ResponseHref);
            } else if (Is(reader, kDavNamespace, "status")) {
                Gather(Text::ResponseStatus);
            } else if (Is(reader, kDavNamespace, "propstat")) {
                // Reset here so the properties or 2xx status of a previous propstat cannot leak
                // into this one.
                propstatDepth = depth;
                found.clear();
                propstatStatus = 0;
            }
        }
    }

    // Only one text is gathered at a time, and starting one clears anything collected before.
    void Gather(Text what) {
        text = what;
        textDepth = depth;
        gathered.clear();
    }

    // The closing depth is matched against the open parts, text first, then from the innermost
    // outward. depth is lowered only afterward, so the depth compared is that of the element
    // ending.
    void End() {
        if (text != Text::None && depth == textDepth) {
            const QString value = gathered.trimmed();
            switch (text) {
                case Text::ResponseHref:
                    resource.href = value;
                    break;
                case Text::ResponseStatus:
                    resource.status = StatusCode(value);
                    break;
                case Text::PropstatStatus:
                    propstatStatus = StatusCode(value);
                    break;
                case Text::PropertyHref:
                    property.hrefs.append(value);
                    break;
                case Text::None:
                    break;
            }
            text = Text::None;
            gathered.clear();
        } else if (depth == propertyDepth) {
            // Text lying directly inside the property, trimmed. Assigning by name keeps the last
            // of two same-named properties in one propstat.
            property.text = gathered.trimmed();
            gathered.clear();
            found[propertyName] = std::move(property);
            propertyDepth = 0;
        } else if (depth == propDepth) {
            propDepth = 0;
        } else if (depth == propstatDepth) {
            // Kept only when the server found them.
            if (propstatStatus / 100 == 2) {
                // std::map::merge moves only names the resource lacks, so a property from an
                // earlier 2xx propstat of the same response wins over a later duplicate.
                resource.properties.merge(found);
            }
            propstatDepth = 0;
        } else if (depth == responseDepth) {
            // Pushed whether or not the response had an href or any kept property.
            answer.resources.push_back(std::move(resource));
            responseDepth = 0;
        } else if (depth == 1) {
            rootClosed = true;
        }
        --depth;
    }

    void Characters() {
        // A property's own text is what lies directly inside it.
        if (text != Text::None || (propertyDepth != 0 && depth == propertyDepth)) {
            gathered += reader.text();
        }
    }
};

MultiStatusParser::MultiStatusParser() : state_(std::make_unique<State>()) {}

MultiStatusParser::~MultiStatusParser() = default;

bool MultiStatusParser::Feed(QByteArrayView bytes) {
    State& state = *state_;
    // Once failed, the parser stays failed: later chunks are ignored and false is returned, as
    // after Finish.
    if (state.failed) {
        return false;
    }
    state.reader.addData(bytes.toByteArray());
    while (!state.failed) {
        const QXmlStreamReader::TokenType token = state.reader.readNext();
        if (token == QXmlStreamReader::Invalid) {
            // The bytes so far end half-way: the rest comes with the next.
            state.failed = state.reader.error() != QXmlStreamReader::PrematureEndOfDocumentError;
            break;
        }
        if (token == QXmlStreamReader::StartElement) {
            state.Start();
        } else if (token == QXmlStreamReader::EndElement) {
            state.End();
        } else if (token == QXmlStreamReader::Characters) {
            state.Characters();
        } else if (token == QXmlStreamReader::EndDocument) {
            // EndDocument ends the loop.
            break;
        }
    }
    return !state.failed;
}

// ok only when nothing failed and the multistatus root closed, so a body cut off mid-way gives an
// empty answer with ok false. Marking the parser failed afterward makes it single-use: later Feed
// calls return false, and a second Finish gives an empty answer.
MultiStatus MultiStatusParser::Finish() {
    State& state = *state_;
    MultiStatus answer;
    if (!state.failed && state.rootClosed) {
        answer = std::move(state.answer);
        answer.ok = true;
    }
    state.failed = true;
    return answer;
}

// Each of these returns a PROPFIND body asking only for the properties it names.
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

// Builds mkcalendar/set/prop holding the display name and a component set limited to VEVENT. comp
// is written empty so its attribute attaches to it, and the four end elements close the component
// set, prop, set and mkcalendar in turn.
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
