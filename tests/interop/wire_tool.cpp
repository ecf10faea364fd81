// Line-oriented bridge between the wire code of the client and the Python
// service tests. One request per line on stdin, one answer per line on stdout:
//
//   <op> <argument>    ->   ok <json>   |   err <message>
//
// Byte strings travel as lower-case hex, also inside JSON (texts included, so
// that any byte survives); 64-bit integers are decimal JSON strings, since a
// JSON number cannot hold them exactly. A failed decode is an ordinary answer
// (e.g. {"used":-1}); "err" means the request itself was malformed.
//
//   encode-tlv <item>        -> {"hex"}         decode-tlv <hex>      -> {"used","item"}
//   encode-package <pkg>     -> {"hex","size"}  decode-package <hex>  -> {"used", package fields}
//   encode-key [kind,id]     -> {"hex"}         decode-key <hex>      -> {"result","kind","id"}
//   encode-sockaddr {host,port} -> {"hex"}      decode-sockaddr <hex of a type-18 value> -> {"valid",...}
//   encode-command <command> -> {"hex","size"}  decode-command <hex>  -> command fields
//   (64-bit command fields such as file sizes are decimal strings, byte runs hex)
//   urlencode <hex>   base64-encode <hex>   base64-decode <hex>        -> {"hex"}
//   encipher {"text","key"}   decipher {"text","key"}                  -> {"hex"}

#include "VZClerkCommands.h"
#include "VZContact.h"
#include "VZFileCommands.h"
#include "VZPackParam.h"
#include "VZPackage.h"
#include "VZTextUtil.h"
#include "VZUserCommand.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>

#include <arpa/inet.h>

#include <cstdint>
#include <functional>
#include <iostream>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using Key = CVZContact::SVZContactKey;
using Bytes = std::vector<uint8_t>;

struct RequestError : std::runtime_error
{
    using std::runtime_error::runtime_error;
};

// ------------------------------------------------------------------ hex, JSON

std::string toHex(const void* data, size_t n)
{
    static const char digits[] = "0123456789abcdef";
    const auto* p = static_cast<const uint8_t*>(data);
    std::string out;
    out.reserve(n * 2);
    for (size_t i = 0; i < n; ++i) {
        out += digits[p[i] >> 4];
        out += digits[p[i] & 0x0F];
    }
    return out;
}

std::string toHex(const std::string& s)
{
    return toHex(s.data(), s.size());
}

std::string toHex(const Bytes& b)
{
    return toHex(b.data(), b.size());
}

int hexDigit(char c)
{
    const int value = hexDigitValue(static_cast<unsigned char>(c));
    if (value < 0)
        throw RequestError("bad hex digit");
    return value;
}

std::string fromHex(const std::string& hex)
{
    if (hex.size() % 2)
        throw RequestError("odd hex length");
    std::string out(hex.size() / 2, '\0');
    for (size_t i = 0; i < out.size(); ++i)
        out[i] = static_cast<char>(hexDigit(hex[2 * i]) * 16 + hexDigit(hex[2 * i + 1]));
    return out;
}

Bytes bytesFromHex(const std::string& hex)
{
    const std::string s = fromHex(hex);
    return Bytes(s.begin(), s.end());
}

QJsonValue hexValue(const std::string& bytes)
{
    return QString::fromStdString(toHex(bytes));
}

std::string toLine(const QJsonObject& o)
{
    return QJsonDocument(o).toJson(QJsonDocument::Compact).toStdString();
}

QJsonValue parseJson(const std::string& text)
{
    // Wrapped in an array so that scalars and arrays parse as well as objects.
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(QByteArray::fromStdString("[" + text + "]"), &error);
    if (error.error != QJsonParseError::NoError || !doc.isArray() || doc.array().size() != 1)
        throw RequestError("bad JSON");
    return doc.array().at(0);
}

// Reads fields of one JSON object; a missing field yields the given default.
class Fields
{
public:
    explicit Fields(QJsonObject o) : m_o(std::move(o)) {}

    bool has(const char* name) const { return m_o.contains(QLatin1String(name)); }
    const QJsonObject& object() const { return m_o; }

    int64_t integer(const char* name, int64_t def, int64_t lo, int64_t hi) const
    {
        if (!has(name))
            return def;
        const QJsonValue v = m_o.value(QLatin1String(name));
        if (!v.isDouble())
            throw RequestError(std::string("field ") + name + " is not a number");
        const double d = v.toDouble();
        if (d < static_cast<double>(lo) || d > static_cast<double>(hi) ||
            d != static_cast<double>(int64_t(d)))
            throw RequestError(std::string("field ") + name + " out of range");
        return static_cast<int64_t>(d);
    }
    uint32_t u32(const char* name, uint32_t def) const
    {
        return static_cast<uint32_t>(integer(name, def, INT32_MIN, UINT32_MAX));
    }
    int32_t i32(const char* name, int32_t def) const
    {
        return static_cast<int32_t>(static_cast<uint32_t>(integer(name, def, INT32_MIN, UINT32_MAX)));
    }
    std::string text(const char* name, const std::string& def) const
    {
        return has(name) ? fromHex(m_o.value(QLatin1String(name)).toString().toStdString()) : def;
    }
    Key key(const char* name, const Key& def) const
    {
        if (!has(name))
            return def;
        return keyFrom(m_o.value(QLatin1String(name)));
    }
    static Key keyFrom(const QJsonValue& v)
    {
        const QJsonArray a = v.toArray();
        if (a.size() != 2)
            throw RequestError("a key is [kind, id]");
        return Key(static_cast<int32_t>(a.at(0).toDouble()), static_cast<int32_t>(a.at(1).toDouble()));
    }

private:
    QJsonObject m_o;
};

QJsonArray keyJson(const Key& k)
{
    return QJsonArray{k.kind, k.id};
}

// ------------------------------------------------------------------ commands

struct CommandCodec
{
    std::function<std::unique_ptr<CVZUserCommand>(const Fields&)> build;
    std::function<std::unique_ptr<CVZUserCommand>(const uint8_t*, int)> parse;
    std::function<void(const CVZUserCommand&, QJsonObject&)> fields;
};

template <class T>
CommandCodec codec(std::function<void(T&, const Fields&)> set,
                   std::function<void(const T&, QJsonObject&)> get)
{
    CommandCodec c;
    c.build = [set](const Fields& f) {
        auto cmd = std::make_unique<T>();
        set(*cmd, f);
        return std::unique_ptr<CVZUserCommand>(std::move(cmd));
    };
    c.parse = [](const uint8_t* data, int length) {
        return std::unique_ptr<CVZUserCommand>(std::make_unique<T>(data, length));
    };
    c.fields = [get](const CVZUserCommand& cmd, QJsonObject& o) { get(static_cast<const T&>(cmd), o); };
    return c;
}

template <class T> CommandCodec twoValueCodec()
{
    return codec<T>(
        [](T& c, const Fields& f) {
            c.setFirstValue(f.u32("first_value", c.firstValue()));
            c.setSecondValue(f.u32("second_value", c.secondValue()));
        },
        [](const T& c, QJsonObject& o) {
            o["first_value"] = qint64(c.firstValue());
            o["second_value"] = qint64(c.secondValue());
        });
}

template <class T> CommandCodec visitorIdCodec()
{
    return codec<T>([](T& c, const Fields& f) { c.setVisitorId(f.i32("visitor_id", c.visitorId())); },
                    [](const T& c, QJsonObject& o) { o["visitor_id"] = qint64(uint32_t(c.visitorId())); });
}

template <class T> CommandCodec emptyCodec()
{
    return codec<T>([](T&, const Fields&) {}, [](const T&, QJsonObject&) {});
}

// 64-bit fields travel as decimal strings.
uint64_t u64Field(const Fields& f, const char* name, uint64_t def)
{
    if (!f.has(name))
        return def;
    const std::string text = f.object().value(QLatin1String(name)).toString().toStdString();
    size_t used = 0;
    const uint64_t v = text.empty() || text[0] != '-' ? static_cast<uint64_t>(std::stoull(text, &used))
                                                      : static_cast<uint64_t>(std::stoll(text, &used));
    if (text.empty() || used != text.size())
        throw RequestError(std::string("field ") + name + " is not a 64-bit number");
    return v;
}

bool boolField(const Fields& f, const char* name, bool def)
{
    return f.has(name) ? f.object().value(QLatin1String(name)).toBool() : def;
}

Bytes bytesField(const Fields& f, const char* name)
{
    const std::string s = f.text(name, "");
    return Bytes(s.begin(), s.end());
}

QJsonValue bytesValue(const std::vector<uint8_t>& b)
{
    return QString::fromStdString(toHex(b));
}

template <class T> CommandCodec matchPeerCodec()
{
    return codec<T>(
        [](T& c, const Fields& f) {
            c.setConnectionId(f.u32("connection_id", c.connectionId()));
            c.setTransferId(f.u32("transfer_id", c.transferId()));
        },
        [](const T& c, QJsonObject& o) {
            o["connection_id"] = qint64(c.connectionId());
            o["transfer_id"] = qint64(c.transferId());
        });
}

// Tag as written in the frame, NUL padding dropped.
const std::map<std::string, CommandCodec>& commandCodecs()
{
    static const std::map<std::string, CommandCodec> codecs = {
        {"CLESIGN", codec<CVZVisitorSignInNotifyCommand>(
                        [](CVZVisitorSignInNotifyCommand& c, const Fields& f) {
                            c.setVisitorId(f.i32("visitor_id", c.visitorId()));
                            c.setReferrer(f.text("referrer", c.referrer()));
                            c.setSecondText(f.text("second_text", c.secondText()));
                            c.setSignInValue(f.u32("sign_in_value", c.signInValue()));
                            c.setWebSiteId(f.u32("website_id", c.webSiteId()));
                            c.setVisitorInfoText(f.text("visitor_info", c.visitorInfoText()));
                            c.setVisitorStateText(f.text("visitor_state", c.visitorStateText()));
                            c.setWebRecordText(f.text("web_record", c.webRecordText()));
                            c.setVisitCountText(f.text("visit_count", c.visitCountText()));
                        },
                        [](const CVZVisitorSignInNotifyCommand& c, QJsonObject& o) {
                            o["visitor_id"] = qint64(uint32_t(c.visitorId()));
                            o["referrer"] = hexValue(c.referrer());
                            o["second_text"] = hexValue(c.secondText());
                            o["sign_in_value"] = qint64(c.signInValue());
                            o["website_id"] = qint64(c.webSiteId());
                            o["visitor_info"] = hexValue(c.visitorInfoText());
                            o["visitor_state"] = hexValue(c.visitorStateText());
                            o["web_record"] = hexValue(c.webRecordText());
                            o["visit_count"] = hexValue(c.visitCountText());
                        })},
        {"CLEINVIT", emptyCodec<CVZClerkInviteNotifyCommand>()},
        {"CLEFILET", codec<CVZClerkFileTransmitNotifyCommand>(
                         [](CVZClerkFileTransmitNotifyCommand& c, const Fields& f) {
                             c.setFileUrl(f.text("file_url", c.fileUrl()));
                             c.setFileName(f.text("file_name", c.fileName()));
                         },
                         [](const CVZClerkFileTransmitNotifyCommand& c, QJsonObject& o) {
                             o["file_url"] = hexValue(c.fileUrl());
                             o["file_name"] = hexValue(c.fileName());
                         })},
        {"TRANCLER", codec<CVZTransferClerkNotifyCommand>(
                         [](CVZTransferClerkNotifyCommand& c, const Fields& f) {
                             c.setVisitor(f.key("visitor", c.visitor()));
                             c.setHandingClerk(f.key("from_clerk", c.handingClerk()));
                             c.setReceivingClerk(f.key("to_clerk", c.receivingClerk()));
                             c.setReason(f.text("reason", c.reason()));
                             c.setTransferKind(f.i32("transfer_kind", c.transferKind()));
                         },
                         [](const CVZTransferClerkNotifyCommand& c, QJsonObject& o) {
                             o["visitor"] = keyJson(c.visitor());
                             o["from_clerk"] = keyJson(c.handingClerk());
                             o["to_clerk"] = keyJson(c.receivingClerk());
                             o["reason"] = hexValue(c.reason());
                             o["transfer_kind"] = c.transferKind();
                         })},
        {"CLESTATU", codec<CVZStatusNotifyCommand>(
                         [](CVZStatusNotifyCommand& c, const Fields& f) {
                             c.setState(f.u32("state", c.state()));
                             c.setContact(f.key("contact", c.contact()));
                         },
                         [](const CVZStatusNotifyCommand& c, QJsonObject& o) {
                             o["state"] = qint64(c.state());
                             o["contact"] = keyJson(c.contact());
                         })},
        {"INPUTCLE", codec<CVZInputContentNotifyCommand>(
                         [](CVZInputContentNotifyCommand& c, const Fields& f) {
                             c.setContent(f.text("text", c.content()));
                         },
                         [](const CVZInputContentNotifyCommand& c, QJsonObject& o) {
                             o["text"] = hexValue(c.content());
                         })},
        {"CLECLOSE", emptyCodec<CVZVistorCloseNotifyCommand>()},
        {"INVIREPY",
         codec<CVZInviteReplyNotifyCommand>(
             [](CVZInviteReplyNotifyCommand& c, const Fields& f) { c.setReply(f.u32("reply", c.reply())); },
             [](const CVZInviteReplyNotifyCommand& c, QJsonObject& o) { o["reply"] = qint64(c.reply()); })},
        {"SESSCLOS", visitorIdCodec<CVZVisitorSessionCloseNotifyCommand>()},
        {"SESSOPEN", visitorIdCodec<CVZVisitorSessionReOpenNotifyCommand>()},
        {"SDTXTMSG", codec<CVZCMDSendTextMessage>(
                         [](CVZCMDSendTextMessage& c, const Fields& f) {
                             if (f.has("text"))
                                 c.setText(f.text("text", ""));
                             c.setTextType(f.u32("text_type", c.textType()));
                         },
                         [](const CVZCMDSendTextMessage& c, QJsonObject& o) {
                             o["text"] = hexValue(c.text());
                             o["text_type"] = qint64(c.textType());
                         })},
        {"OCBIPCCF", codec<CVZCMDBindProcessConfirm>(
                         [](CVZCMDBindProcessConfirm& c, const Fields& f) {
                             c.setProcessId(f.u32("process_value", c.processId()));
                             c.setWindowName(f.text("text", c.windowName()));
                         },
                         [](const CVZCMDBindProcessConfirm& c, QJsonObject& o) {
                             o["process_value"] = qint64(c.processId());
                             o["text"] = hexValue(c.windowName());
                         })},
        {"ASSIA", codec<CVZAssistantAddMemberCommand>(
                      [](CVZAssistantAddMemberCommand& c, const Fields& f) {
                          c.setFirstValue(f.u32("first_value", c.firstValue()));
                          c.setSecondValue(f.u32("second_value", c.secondValue()));
                          c.setText(f.text("text", c.text()));
                      },
                      [](const CVZAssistantAddMemberCommand& c, QJsonObject& o) {
                          o["first_value"] = qint64(c.firstValue());
                          o["second_value"] = qint64(c.secondValue());
                          o["text"] = hexValue(c.text());
                      })},
        {"ASSIAN", twoValueCodec<CVZAssistantAddMemberNotifyCommand>()},
        {"ASSIR", twoValueCodec<CVZAssistantRemoveMemberCommand>()},
        {"ASSIRN", twoValueCodec<CVZAssistantRemoveMemberNotifyCommand>()},
        {"ASSICHEL", codec<CVZAssistantCheckoutMemberListCommand>(
                         [](CVZAssistantCheckoutMemberListCommand& c, const Fields& f) {
                             c.setValue(f.u32("value", c.value()));
                             if (f.has("member_ids")) {
                                 std::vector<CVZAssistMemberInfo> members;
                                 for (const QJsonValue v : f.object().value("member_ids").toArray()) {
                                     CVZAssistMemberInfo m;
                                     m.isFirst = members.empty();
                                     m.key =
                                         Key(0, static_cast<int32_t>(static_cast<uint32_t>(v.toDouble())));
                                     members.push_back(m);
                                 }
                                 c.setMembers(std::move(members));
                             }
                         },
                         [](const CVZAssistantCheckoutMemberListCommand& c, QJsonObject& o) {
                             o["value"] = qint64(c.value());
                             QJsonArray ids, first, kinds;
                             for (const CVZAssistMemberInfo& m : c.members()) {
                                 ids.append(qint64(uint32_t(m.key.id)));
                                 first.append(m.isFirst);
                                 kinds.append(m.key.kind);
                             }
                             o["member_ids"] = ids;
                             o["member_first"] = first;
                             o["member_kinds"] = kinds;
                         })},
        {"SENDFILE", codec<CVZCMDSendFile>(
                         [](CVZCMDSendFile& c, const Fields& f) {
                             c.setFileSize(u64Field(f, "file_size", c.fileSize()));
                             c.setCodePageName(f.text("code_page_name", c.codePageName()));
                             c.setUtf8Name(f.text("utf8_name", c.utf8Name()));
                             // Both names from one UTF-8 name, as the sender sets them.
                             if (f.has("file_name"))
                                 c.setFileName(f.text("file_name", ""));
                         },
                         [](const CVZCMDSendFile& c, QJsonObject& o) {
                             o["file_size"] = QString::number(quint64(c.fileSize()));
                             o["code_page_name"] = hexValue(c.codePageName());
                             o["utf8_name"] = hexValue(c.utf8Name());
                             o["file_name"] = hexValue(c.fileName());
                         })},
        {"RECVFILE", codec<CVZCMDReceiveFile>(
                         [](CVZCMDReceiveFile& c, const Fields& f) {
                             c.setTransferId(f.u32("transfer_id", c.transferId()));
                             c.setAccepted(boolField(f, "accept", c.isAccepted()));
                             c.setHost(f.text("host", c.host()));
                             c.setPort(static_cast<uint16_t>(f.integer("port", c.port(), 0, 65535)));
                         },
                         [](const CVZCMDReceiveFile& c, QJsonObject& o) {
                             o["transfer_id"] = qint64(c.transferId());
                             o["accept"] = c.isAccepted();
                             o["host"] = hexValue(c.host());
                             o["port"] = c.port();
                         })},
        {"TRANSFER", codec<CVZCMDLanTransfer>(
                         [](CVZCMDLanTransfer& c, const Fields& f) {
                             c.setTransferId(f.u32("transfer_id", c.transferId()));
                             c.setHost(f.text("host", c.host()));
                             c.setPort(static_cast<uint16_t>(f.integer("port", c.port(), 0, 65535)));
                             c.setLanAvailable(boolField(f, "lan_available", c.isLanAvailable()));
                         },
                         [](const CVZCMDLanTransfer& c, QJsonObject& o) {
                             o["transfer_id"] = qint64(c.transferId());
                             o["host"] = hexValue(c.host());
                             o["port"] = c.port();
                             o["lan_available"] = c.isLanAvailable();
                         })},
        {"FILECANC",
         codec<CVZCMDFileCancel>(
             [](CVZCMDFileCancel& c, const Fields& f) {
                 c.setTransferId(f.u32("transfer_id", c.transferId()));
             },
             [](const CVZCMDFileCancel& c, QJsonObject& o) { o["transfer_id"] = qint64(c.transferId()); })},
        {"OFFLFILE", codec<CVZCMDSendOfflineFile>(
                         [](CVZCMDSendOfflineFile& c, const Fields& f) {
                             c.setFileSize(u64Field(f, "file_size", c.fileSize()));
                             c.setFileName(f.text("file_name", c.fileName()));
                             c.setResult(f.u32("result", c.result()));
                             c.setTransferId(f.u32("transfer_id", c.transferId()));
                         },
                         [](const CVZCMDSendOfflineFile& c, QJsonObject& o) {
                             o["file_size"] = QString::number(quint64(c.fileSize()));
                             o["file_name"] = hexValue(c.fileName());
                             o["result"] = qint64(c.result());
                             o["transfer_id"] = qint64(c.transferId());
                         })},
        {"ILEPROXY", codec<CVZCMDFileProxy>(
                         [](CVZCMDFileProxy& c, const Fields& f) {
                             c.setTransferId(f.u32("transfer_id", c.transferId()));
                             c.setOffset(static_cast<int64_t>(u64Field(f, "offset", uint64_t(c.offset()))));
                             if (f.has("data")) {
                                 const Bytes b = bytesField(f, "data");
                                 c.setData(b.data(), static_cast<int>(b.size()));
                             }
                         },
                         [](const CVZCMDFileProxy& c, QJsonObject& o) {
                             o["transfer_id"] = qint64(c.transferId());
                             o["offset"] = QString::number(qint64(c.offset()));
                             o["data"] = bytesValue(c.data());
                         })},
        {"PEERREQU", matchPeerCodec<CVZCMDMatchPeerRequest>()},
        {"PEERRESP", matchPeerCodec<CVZCMDMatchPeerResponse>()},
        {"UDPPROXY", codec<CVZUdpProxyCommand>(
                         [](CVZUdpProxyCommand& c, const Fields& f) {
                             c.setHost(f.text("host", c.host()));
                             c.setPort(static_cast<uint16_t>(f.integer("port", c.port(), 0, 65535)));
                             if (f.has("data")) {
                                 const Bytes b = bytesField(f, "data");
                                 c.setData(b.data(), static_cast<int>(b.size()));
                             }
                         },
                         [](const CVZUdpProxyCommand& c, QJsonObject& o) {
                             o["host"] = hexValue(c.host());
                             o["port"] = c.port();
                             o["data"] = bytesValue(c.data());
                         })},
    };
    return codecs;
}

QJsonObject frameJson(const CVZUserCommand& cmd)
{
    QJsonObject o;
    o["parsed"] = cmd.isParsed();
    o["tag"] = QString::fromLatin1(cmd.tag());
    o["receiver"] = keyJson(cmd.to());
    o["sender"] = keyJson(cmd.from());
    o["sequence"] = qint64(cmd.sequence());
    o["time"] = qint64(cmd.time());
    return o;
}

QJsonObject decodeCommand(const uint8_t* data, int length)
{
    const CVZUserCommand frame(data, length);
    const auto& codecs = commandCodecs();
    const auto it = codecs.find(frame.tag());
    if (!frame.isParsed() || it == codecs.end()) {
        QJsonObject o = frameJson(frame);
        o["known"] = false;
        return o;
    }
    const std::unique_ptr<CVZUserCommand> cmd = it->second.parse(data, length);
    QJsonObject o = frameJson(*cmd);
    o["known"] = true;
    if (cmd->isParsed())
        it->second.fields(*cmd, o);
    return o;
}

std::unique_ptr<CVZUserCommand> buildCommand(const QJsonObject& json)
{
    const Fields f(json);
    const std::string tag = json.value("tag").toString().toStdString();
    const auto& codecs = commandCodecs();
    const auto it = codecs.find(tag);
    if (it == codecs.end())
        throw RequestError("unknown tag " + tag);
    std::unique_ptr<CVZUserCommand> cmd = it->second.build(f);
    cmd->setTo(f.key("receiver", cmd->to()));
    cmd->setFrom(f.key("sender", cmd->from()));
    cmd->setSequence(f.u32("sequence", cmd->sequence()));
    cmd->setTime(f.u32("time", cmd->time()));
    return cmd;
}

Bytes encodeCommand(const CVZUserCommand& cmd)
{
    Bytes out(static_cast<size_t>(cmd.encodedSize()));
    const int n = cmd.encode(out.data());
    if (n != cmd.encodedSize())
        throw RequestError("encode wrote " + std::to_string(n) + " bytes, encodedSize says " +
                           std::to_string(cmd.encodedSize()));
    return out;
}

// ------------------------------------------------------------------ TLV items

std::string dotted(uint32_t networkOrder)
{
    char text[INET_ADDRSTRLEN] = {};
    in_addr a{};
    a.s_addr = networkOrder;
    inet_ntop(AF_INET, &a, text, sizeof text);
    return text;
}

CVZPackParam buildParam(const QJsonValue& value)
{
    const Fields f(value.toObject());
    const QJsonObject& o = f.object();
    if (f.has("int"))
        return CVZPackParam(f.i32("int", 0));
    if (f.has("int64")) {
        const std::string text = o.value("int64").toString().toStdString();
        size_t used = 0;
        const long long v = text.empty() || text[0] != '-' ? static_cast<long long>(std::stoull(text, &used))
                                                           : std::stoll(text, &used);
        if (used != text.size())
            throw RequestError("bad int64");
        return CVZPackParam(static_cast<int64_t>(v));
    }
    if (f.has("text"))
        return CVZPackParam(f.text("text", ""));
    if (f.has("bool"))
        return CVZPackParam::boolean(f.i32("bool", 0));
    if (f.has("items")) {
        std::vector<CVZPackParam> items;
        for (const QJsonValue item : o.value("items").toArray())
            items.push_back(buildParam(item));
        return CVZPackParam(items);
    }
    if (f.has("key"))
        return f.key("key", Key()).toPackParam();
    if (f.has("addr")) {
        const QJsonObject a = o.value("addr").toObject();
        const std::string host = a.value("host").toString().toStdString();
        return CVZSockAddrIn(host.c_str(), static_cast<uint16_t>(a.value("port").toInt())).toPackParam();
    }
    if (f.has("command"))
        return buildCommand(o.value("command").toObject())->toPackParam();
    if (f.has("value")) {
        const std::string bytes = f.text("value", "");
        CVZPackParam p;
        p.setValue(bytes.data(), static_cast<int>(bytes.size()));
        p.setType(f.u32("type", 0));
        return p;
    }
    throw RequestError("item without a value");
}

QJsonObject paramJson(const CVZPackParam& p)
{
    QJsonObject o;
    o["type"] = qint64(p.type());
    o["length"] = p.length();
    o["size"] = p.size();
    const int n = p.length() > 0 ? p.length() : 0;
    o["value"] = QString::fromStdString(p.value() ? toHex(p.value(), static_cast<size_t>(n)) : "");
    o["int"] = p.toInt();
    o["int64"] = QString::number(static_cast<qint64>(p.toInt64()));
    o["text"] = hexValue(p.toString());
    o["bool"] = p.isTrue();
    switch (p.type()) {
    case CVZPackParam::kTypeList: {
        QJsonArray items;
        for (const CVZPackParam& item : p.toList())
            items.append(paramJson(item));
        o["items"] = items;
        break;
    }
    case CVZPackParam::kTypeContactKey: {
        Key k;
        k.fromPackParam(p);
        o["key"] = keyJson(k);
        break;
    }
    case CVZPackParam::kTypeSockAddr: {
        const CVZSockAddrIn a(p);
        o["addr"] = QJsonObject{{"valid", a.isValid()},
                                {"host", QString::fromStdString(dotted(a.address()))},
                                {"port", a.port()}};
        break;
    }
    case CVZPackParam::kTypeUserCommand:
        o["command"] = p.value() ? decodeCommand(p.value(), p.length()) : QJsonObject{{"parsed", false}};
        o["command_frame_parsed"] = CVZUserCommand(p).isParsed();
        break;
    default:
        break;
    }
    return o;
}

// ------------------------------------------------------------------ requests

std::string hexArg(const std::string& arg)
{
    return fromHex(arg);
}

QJsonObject handle(const std::string& op, const std::string& arg)
{
    QJsonObject out;
    if (op == "encode-tlv") {
        const CVZPackParam p = buildParam(parseJson(arg));
        Bytes b(static_cast<size_t>(p.size()));
        const int n = p.serialize(b.data());
        b.resize(static_cast<size_t>(n < 0 ? 0 : n));
        out["hex"] = QString::fromStdString(toHex(b));
    } else if (op == "decode-tlv") {
        const Bytes b = bytesFromHex(arg);
        CVZPackParam p;
        const int used = p.parse(b.data(), b.data() + b.size());
        out["used"] = used;
        if (used >= 0)
            out["item"] = paramJson(p);
    } else if (op == "encode-package") {
        const Fields f(parseJson(arg).toObject());
        CVZPackage pkg;
        pkg.setValid(f.has("valid") ? f.object().value("valid").toBool() : true);
        pkg.setType(f.u32("type", 0));
        pkg.setStatus(f.u32("status", 0));
        pkg.setSequence(f.u32("sequence", 0));
        for (const QJsonValue item : f.object().value("params").toArray())
            if (!pkg.addParam(buildParam(item)))
                throw RequestError("package full");
        Bytes b(static_cast<size_t>(pkg.size()));
        const int n = pkg.serialize(b.data());
        out["result"] = n;
        out["size"] = pkg.size();
        out["hex"] = QString::fromStdString(n < 0 ? "" : toHex(b.data(), static_cast<size_t>(n)));
    } else if (op == "decode-package") {
        const Bytes b = bytesFromHex(arg);
        CVZPackage pkg;
        const int used = pkg.parse(b.data(), static_cast<int>(b.size()));
        out["used"] = used;
        out["valid"] = pkg.isValid();
        out["type"] = qint64(pkg.type());
        out["status"] = qint64(pkg.getStatus());
        out["sequence"] = qint64(pkg.sequence());
        out["count"] = pkg.count();
        out["size"] = pkg.size();
        QJsonArray params;
        for (uint16_t i = 0; const CVZPackParam* p = pkg.paramAt(i); ++i)
            params.append(paramJson(*p));
        out["params"] = params;
        out["past_end_is_null"] = pkg.paramAt(pkg.count()) == nullptr;
    } else if (op == "encode-key") {
        const Key k = Fields::keyFrom(parseJson(arg));
        uint8_t b[8] = {};
        out["result"] = k.toBytes(b);
        out["hex"] = QString::fromStdString(toHex(b, sizeof b));
    } else if (op == "decode-key") {
        const Bytes b = bytesFromHex(arg);
        Key k;
        out["result"] = k.fromBytes(b.data(), static_cast<int>(b.size()));
        out["kind"] = k.kind;
        out["id"] = k.id;
        out["valid"] = k.isValid();
    } else if (op == "encode-sockaddr") {
        const QJsonObject a = parseJson(arg).toObject();
        const std::string host = a.value("host").toString().toStdString();
        const CVZSockAddrIn addr(host.c_str(), static_cast<uint16_t>(a.value("port").toInt()));
        uint8_t b[CVZSockAddrIn::kPackedSize] = {};
        out["result"] = addr.serialize(b);
        out["hex"] = QString::fromStdString(toHex(b, sizeof b));
    } else if (op == "decode-sockaddr") {
        const std::string value = fromHex(arg);
        CVZPackParam p;
        p.setValue(value.data(), static_cast<int>(value.size()));
        p.setType(CVZPackParam::kTypeSockAddr);
        const CVZSockAddrIn addr(p);
        out["valid"] = addr.isValid();
        out["host"] = QString::fromStdString(dotted(addr.address()));
        out["port"] = addr.port();
    } else if (op == "encode-command") {
        const std::unique_ptr<CVZUserCommand> cmd = buildCommand(parseJson(arg).toObject());
        const Bytes b = encodeCommand(*cmd);
        out["hex"] = QString::fromStdString(toHex(b));
        out["size"] = cmd->encodedSize();
    } else if (op == "decode-command") {
        const Bytes b = bytesFromHex(arg);
        out = decodeCommand(b.data(), static_cast<int>(b.size()));
    } else if (op == "urlencode") {
        out["hex"] = hexValue(urlEncode(hexArg(arg)));
    } else if (op == "base64-encode") {
        out["hex"] = hexValue(base64Encode(hexArg(arg)));
    } else if (op == "base64-decode") {
        out["hex"] = hexValue(base64Decode(hexArg(arg)));
    } else if (op == "encipher" || op == "decipher") {
        const Fields f(parseJson(arg).toObject());
        out["hex"] = hexValue(textCipher(f.text("text", ""), op == "encipher", f.text("key", "")));
    } else {
        throw RequestError("unknown operation " + op);
    }
    return out;
}

} // namespace

int main()
{
    std::ios::sync_with_stdio(false);
    std::string line;
    while (std::getline(std::cin, line)) {
        if (line.empty())
            continue;
        const size_t space = line.find(' ');
        const std::string op = line.substr(0, space);
        const std::string arg = space == std::string::npos ? "" : line.substr(space + 1);
        try {
            const std::string answer = toLine(handle(op, arg));
            std::cout << "ok " << answer << '\n';
        } catch (const std::exception& e) {
            std::cout << "err " << e.what() << '\n';
        }
        std::cout.flush();
    }
    return 0;
}
