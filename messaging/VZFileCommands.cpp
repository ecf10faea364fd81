#include "VZFileCommands.h"

#include "VZCommandFields.h"

#include <QString>
#include <QTextCodec>

#include <limits>

using vzcmd::CVZFieldReader;
using vzcmd::CVZFieldWriter;
using vzcmd::longTextSize;
using vzcmd::shortTextSize;

namespace vzcmd {

namespace {

QTextCodec* gbkCodec()
{
    static QTextCodec* const codec = QTextCodec::codecForName("GBK");
    return codec;
}

} // namespace

std::string utf8ToGbk(const std::string& utf8)
{
    QTextCodec* codec = gbkCodec();
    const QString text = QString::fromUtf8(utf8.data(), static_cast<int>(utf8.size()));
    std::string out;
    out.reserve(utf8.size());
    // One code point at a time, so that a character outside GBK (a surrogate
    // pair included) becomes exactly one "_".
    for (const uint cp : text.toUcs4()) {
        QString one;
        if (QChar::requiresSurrogates(cp)) {
            one.append(QChar(QChar::highSurrogate(cp)));
            one.append(QChar(QChar::lowSurrogate(cp)));
        } else {
            one.append(QChar(static_cast<ushort>(cp)));
        }
        QTextCodec::ConverterState state(QTextCodec::ConvertInvalidToNull);
        const QByteArray bytes =
            codec ? codec->fromUnicode(one.constData(), one.size(), &state) : QByteArray();
        if (!codec || state.invalidChars > 0 || bytes.isEmpty() || cp == QChar::ReplacementCharacter)
            out += '_';
        else
            out.append(bytes.constData(), static_cast<size_t>(bytes.size()));
    }
    return out;
}

std::string gbkToUtf8(const std::string& gbk)
{
    QTextCodec* codec = gbkCodec();
    if (!codec)
        return std::string(gbk.size(), '_');
    // A lead byte at the very end has no character to finish; the decoder
    // would keep it back silently.
    size_t complete = 0;
    bool danglingLead = false;
    for (size_t i = 0; i < gbk.size();) {
        const auto b = static_cast<uint8_t>(gbk[i]);
        if (b >= 0x81 && b <= 0xFE) {
            if (i + 1 == gbk.size()) {
                danglingLead = true;
                break;
            }
            i += 2;
        } else {
            ++i;
        }
        complete = i;
    }
    const QString text = codec->toUnicode(gbk.data(), static_cast<int>(complete));
    QString cleaned;
    cleaned.reserve(text.size() + 1);
    for (const QChar c : text)
        cleaned.append(c == QChar::ReplacementCharacter ? QChar('_') : c);
    if (danglingLead)
        cleaned.append(QChar('_'));
    return cleaned.toUtf8().toStdString();
}

} // namespace vzcmd

namespace {

bool isValidUtf8(const std::string& s)
{
    const QByteArray bytes(s.data(), static_cast<int>(s.size()));
    QTextCodec::ConverterState state;
    QTextCodec::codecForMib(106)->toUnicode(bytes.constData(), bytes.size(), &state);
    return state.invalidChars == 0 && state.remainingChars == 0;
}

int clampCount(size_t n)
{
    return n > static_cast<size_t>(std::numeric_limits<int>::max()) ? std::numeric_limits<int>::max()
                                                                    : static_cast<int>(n);
}

} // namespace

// ---------------------------------------------------------------- "SENDFILE"

CVZCMDSendFile::CVZCMDSendFile() : CVZUserCommand(kTag)
{
}

CVZCMDSendFile::CVZCMDSendFile(const void* data, int length) : CVZUserCommand(data, length)
{
    parseTagged(data, length, kTag);
}

CVZCMDSendFile::~CVZCMDSendFile() = default;

void CVZCMDSendFile::setFileName(const std::string& utf8)
{
    m_utf8Name = vzcmd::clampShortText(utf8);
    m_codePageName = vzcmd::utf8ToGbk(m_utf8Name);
}

std::string CVZCMDSendFile::fileName() const
{
    if (!m_utf8Name.empty() && isValidUtf8(m_utf8Name))
        return m_utf8Name;
    return vzcmd::gbkToUtf8(m_codePageName);
}

int CVZCMDSendFile::bodySize() const
{
    return 8 + shortTextSize(m_codePageName) + shortTextSize(m_utf8Name);
}

int CVZCMDSendFile::decodeBody(const uint8_t* data, int length)
{
    CVZFieldReader in(data, length);
    if (!in.readU64(m_fileSize) || !in.readShortText(m_codePageName))
        return -1;
    return in.used();
}

// The version-2 extension goes out as part of the body; see the class comment.
int CVZCMDSendFile::encodeBody(uint8_t* out) const
{
    CVZFieldWriter w(out);
    w.putU64(m_fileSize);
    w.putShortText(m_codePageName);
    w.putShortText(m_utf8Name);
    return w.written();
}

int CVZCMDSendFile::extensionSize() const
{
    return 0;
}

int32_t CVZCMDSendFile::extensionVersion() const
{
    return 2;
}

int CVZCMDSendFile::decodeExtension(const uint8_t* data, int length, int32_t version)
{
    if (version != 2)
        return 0;
    CVZFieldReader in(data, length);
    std::string name;
    if (!in.readShortText(name))
        return -1;
    m_utf8Name = std::move(name);
    return in.used();
}

// ------------------------------------------------------- "RECVFILE", "TRANSFER"

void CVZFileAddressCommand::setHost(std::string host)
{
    if (host.size() > vzcmd::kFixedTextSize - 1)
        host.resize(vzcmd::kFixedTextSize - 1);
    m_host = std::move(host);
}

CVZCMDReceiveFile::CVZCMDReceiveFile() : CVZFileAddressCommand(kTag)
{
}

CVZCMDReceiveFile::CVZCMDReceiveFile(const void* data, int length) : CVZFileAddressCommand(data, length)
{
    parseTagged(data, length, kTag);
}

CVZCMDReceiveFile::~CVZCMDReceiveFile() = default;

int CVZCMDReceiveFile::decodeBody(const uint8_t* data, int length)
{
    CVZFieldReader in(data, length);
    uint8_t accept = 0;
    uint32_t port = 0;
    if (in.remaining() < static_cast<size_t>(kBodySize))
        return -1;
    in.readU32(m_transferId);
    in.readU8(accept);
    in.readFixedText64(m_host);
    in.readU32(port);
    m_accept = accept == 1;
    m_port = static_cast<uint16_t>(port);
    return in.used();
}

int CVZCMDReceiveFile::encodeBody(uint8_t* out) const
{
    CVZFieldWriter w(out);
    w.putU32(m_transferId);
    w.putU8(m_accept ? 1 : 0);
    w.putFixedText64(m_host);
    w.putU32(m_port);
    return w.written();
}

CVZCMDLanTransfer::CVZCMDLanTransfer() : CVZFileAddressCommand(kTag)
{
}

CVZCMDLanTransfer::CVZCMDLanTransfer(const void* data, int length) : CVZFileAddressCommand(data, length)
{
    parseTagged(data, length, kTag);
}

CVZCMDLanTransfer::~CVZCMDLanTransfer() = default;

int CVZCMDLanTransfer::decodeBody(const uint8_t* data, int length)
{
    CVZFieldReader in(data, length);
    uint8_t available = 0;
    uint32_t port = 0;
    if (in.remaining() < static_cast<size_t>(kBodySize))
        return -1;
    in.readU32(m_transferId);
    in.readFixedText64(m_host);
    in.readU32(port);
    in.readU8(available);
    m_port = static_cast<uint16_t>(port);
    m_lanAvailable = available == 1;
    return in.used();
}

int CVZCMDLanTransfer::encodeBody(uint8_t* out) const
{
    CVZFieldWriter w(out);
    w.putU32(m_transferId);
    w.putFixedText64(m_host);
    w.putU32(m_port);
    w.putU8(m_lanAvailable ? 1 : 0);
    return w.written();
}

// ---------------------------------------------------------------- "FILECANC"

CVZCMDFileCancel::CVZCMDFileCancel() : CVZUserCommand(kTag)
{
}

CVZCMDFileCancel::CVZCMDFileCancel(const void* data, int length) : CVZUserCommand(data, length)
{
    parseTagged(data, length, kTag);
}

CVZCMDFileCancel::~CVZCMDFileCancel() = default;

int CVZCMDFileCancel::decodeBody(const uint8_t* data, int length)
{
    CVZFieldReader in(data, length);
    if (!in.readU32(m_transferId))
        return -1;
    return in.used();
}

int CVZCMDFileCancel::encodeBody(uint8_t* out) const
{
    CVZFieldWriter w(out);
    w.putU32(m_transferId);
    return w.written();
}

// ---------------------------------------------------------------- "OFFLFILE"

CVZCMDSendOfflineFile::CVZCMDSendOfflineFile() : CVZUserCommand(kTag)
{
}

CVZCMDSendOfflineFile::CVZCMDSendOfflineFile(const void* data, int length) : CVZUserCommand(data, length)
{
    parseTagged(data, length, kTag);
}

CVZCMDSendOfflineFile::~CVZCMDSendOfflineFile() = default;

int CVZCMDSendOfflineFile::bodySize() const
{
    return 8 + shortTextSize(m_fileName) + 8;
}

int CVZCMDSendOfflineFile::decodeBody(const uint8_t* data, int length)
{
    CVZFieldReader in(data, length);
    if (!in.readU64(m_fileSize) || !in.readShortText(m_fileName) || !in.readU32(m_result) ||
        !in.readU32(m_transferId))
        return -1;
    return in.used();
}

int CVZCMDSendOfflineFile::encodeBody(uint8_t* out) const
{
    CVZFieldWriter w(out);
    w.putU64(m_fileSize);
    w.putShortText(m_fileName);
    w.putU32(m_result);
    w.putU32(m_transferId);
    return w.written();
}

// ---------------------------------------------------------------- "ILEPROXY"

CVZCMDFileProxy::CVZCMDFileProxy() : CVZUserCommand(kTag)
{
}

CVZCMDFileProxy::CVZCMDFileProxy(const void* data, int length) : CVZUserCommand(data, length)
{
    parseTagged(data, length, kTag);
}

CVZCMDFileProxy::~CVZCMDFileProxy() = default;

void CVZCMDFileProxy::setData(const void* bytes, int count)
{
    const auto* p = static_cast<const uint8_t*>(bytes);
    if (!p || count <= 0)
        m_data.clear();
    else
        m_data.assign(p, p + count);
}

int CVZCMDFileProxy::bodySize() const
{
    return 16 + clampCount(m_data.size());
}

int CVZCMDFileProxy::decodeBody(const uint8_t* data, int length)
{
    CVZFieldReader in(data, length);
    uint64_t offset = 0;
    uint32_t count = 0;
    if (!in.readU32(m_transferId) || !in.readU64(offset) || !in.readU32(count) || count > in.remaining())
        return -1;
    m_offset = static_cast<int64_t>(offset);
    m_data.resize(count);
    in.readRaw(m_data.data(), count);
    return in.used();
}

int CVZCMDFileProxy::encodeBody(uint8_t* out) const
{
    CVZFieldWriter w(out);
    w.putU32(m_transferId);
    w.putU64(static_cast<uint64_t>(m_offset));
    w.putU32(static_cast<uint32_t>(m_data.size()));
    w.putBytes(m_data.data(), m_data.size());
    return w.written();
}

// ------------------------------------------------------- "PEERREQU", "PEERRESP"

CVZCMDMatchPeerRequest::CVZCMDMatchPeerRequest() : CVZMatchPeerCommand(kTag)
{
}

CVZCMDMatchPeerRequest::CVZCMDMatchPeerRequest(const void* data, int length)
    : CVZMatchPeerCommand(data, length)
{
    parseTagged(data, length, kTag);
}

CVZCMDMatchPeerRequest::~CVZCMDMatchPeerRequest() = default;

CVZCMDMatchPeerResponse::CVZCMDMatchPeerResponse() : CVZMatchPeerCommand(kTag)
{
}

CVZCMDMatchPeerResponse::CVZCMDMatchPeerResponse(const void* data, int length)
    : CVZMatchPeerCommand(data, length)
{
    parseTagged(data, length, kTag);
}

CVZCMDMatchPeerResponse::~CVZCMDMatchPeerResponse() = default;

// ---------------------------------------------------------------- "UDPPROXY"

CVZUdpProxyCommand::CVZUdpProxyCommand() : CVZUserCommand(kTag)
{
}

CVZUdpProxyCommand::CVZUdpProxyCommand(std::string host, uint16_t port, const void* bytes, int count)
    : CVZUserCommand(kTag), m_host(std::move(host)), m_port(port)
{
    setData(bytes, count);
}

// The base decodeExtension reads nothing, so a trailer or extension after the
// body is never looked at.
CVZUdpProxyCommand::CVZUdpProxyCommand(const void* data, int length) : CVZUserCommand(data, length)
{
    parseTagged(data, length, kTag);
}

CVZUdpProxyCommand::~CVZUdpProxyCommand() = default;

void CVZUdpProxyCommand::setData(const void* bytes, int count)
{
    const auto* p = static_cast<const uint8_t*>(bytes);
    if (!p || count <= 0)
        m_data.clear();
    else
        m_data.assign(p, p + count);
}

int CVZUdpProxyCommand::bodySize() const
{
    return longTextSize(m_host) + 2 + 4 + clampCount(m_data.size());
}

int CVZUdpProxyCommand::decodeBody(const uint8_t* data, int length)
{
    CVZFieldReader in(data, length);
    uint32_t count = 0;
    if (!in.readLongText(m_host) || !in.readU16(m_port) || !in.readU32(count) || count > in.remaining())
        return -1;
    m_data.resize(count);
    in.readRaw(m_data.data(), count);
    return in.used();
}

int CVZUdpProxyCommand::encodeBody(uint8_t* out) const
{
    CVZFieldWriter w(out);
    w.putLongText(m_host);
    w.putU16(m_port);
    w.putU32(static_cast<uint32_t>(m_data.size()));
    w.putBytes(m_data.data(), m_data.size());
    return w.written();
}
