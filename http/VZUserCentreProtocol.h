#pragma once
// The envelope shared by every user-centre request: the form (enciphered
// parameters, URL encoding, the signature), the multipart upload form, the
// reply checks and the deciphered XML reply, and the result codes.
//
// GUI thread only, like the requests that use it.

#include "VZHttpResponse.h"

#include <memory>
#include <string>
#include <utility>
#include <vector>

class CVZHttpRequest;
class TiXmlDocument;
class TiXmlElement;

// Result codes of user-centre and upload requests.
enum EVZUserCentreResult
{
    VZUC_OK = 0,
    VZUC_LOGIN_REFUSED = 1,   // the login reply holds "errorInfo"
    VZUC_REFUSED = 2,         // "errorInfo", or nobody is signed in
    VZUC_NO_SERVER_URL = 3,   // login only
    VZUC_BAD_REPLY = 4,       // no XML, no "data" root, element or attribute missing
    VZUC_TRANSFER_FAILED = 5, // transfer code, status other than 200, empty body
    VZUC_NO_MEMORY = 6,
    VZUC_NO_FILE_PATH = 7, // upload reply without "filepath"
};

// The key of the user centre's cipher: the text cipher's default-key setting.
std::string userCentreTextKey();
// 32 upper-case hex digits of the MD5 of the bytes of text.
std::string userCentreSign(const std::string& text);

// Reply text as it may be shown or reported: the value of every "tokenkey"
// attribute replaced by "***".
std::string maskReplySecrets(const std::string& text);

// An url-encoded form body. Parameters go in call order; the signature,
// wherever it is placed, covers every enciphered parameter (name then plain
// value, in ascending byte order of the names).
class CVZUserCentreForm
{
public:
    explicit CVZUserCentreForm(std::string cipherKey) : m_cipherKey(std::move(cipherKey)) {}

    // Enciphered, then URL-encoded; signed.
    void addEnciphered(const std::string& name, const std::string& plainValue);
    // As it is ("uip", "mcfgid").
    void addPlain(const std::string& name, const std::string& value);
    // URL-encoded, never enciphered ("key").
    void addUrlEncoded(const std::string& name, const std::string& value);
    // The place of "sign".
    void addSign();

    // The form's usual head: myaction, uip "0.0.0.0", mcfgid in decimal.
    void addHead(const std::string& action, int mcfgid);

    std::string signedText() const;
    std::string body() const;

private:
    struct Entry
    {
        enum Kind
        {
            Enciphered,
            Plain,
            Sign
        } kind;
        std::string name;
        std::string value; // plain value for Enciphered, wire value otherwise
    };
    std::string m_cipherKey;
    std::vector<Entry> m_entries;
};

// Adds the "postimg" multipart parts to request, in the order the service
// expects: myaction (enciphered with cipherKey), key (the token as it is),
// mcfgid, uip, sign (empty), and the file part "uploadfile" (file name as
// given, content type "/image/jpeg"). The bytes are copied. False when libcurl
// refuses a part.
bool addUserCentreUploadForm(CVZHttpRequest& request, const std::string& token, const std::string& cipherKey,
                             const std::string& fileName, const char* data, int length, int mcfgid);

// A user-centre reply taken apart step by step:
//   check()  transfer code, status, body length -> VZUC_OK or 5/6 with text()
//   decipher() / usePlainText()  the reply text (body up to its first NUL)
//   parse()  XML with a "data" root (any letter case)
class CVZUserCentreReply
{
public:
    CVZUserCentreReply();
    ~CVZUserCentreReply();
    CVZUserCentreReply(const CVZUserCentreReply&) = delete;
    CVZUserCentreReply& operator=(const CVZUserCentreReply&) = delete;

    // VZUC_OK, VZUC_TRANSFER_FAILED or VZUC_NO_MEMORY; failureText() then says
    // which ("curl error number is 7!", "status is 500!", ...). checkEmpty
    // false skips the empty-body rule (the login request).
    int check(int transferCode, const CVZHttpResponse& response, bool checkEmpty = true);
    const std::string& failureText() const { return m_failureText; }

    // The body up to its first NUL, deciphered with key ("" when it is no
    // valid cipher text).
    void decipher(const CVZHttpResponse& response, const std::string& key);
    // The body up to its first NUL, as it is (the plain-XML replies).
    void usePlainText(const CVZHttpResponse& response);
    const std::string& text() const { return m_text; }
    bool textContains(const std::string& needle) const;

    // True when the text is XML whose root is "data" ignoring case.
    bool parse();
    TiXmlElement* root() const { return m_root; }
    // First child element of the root with that name; null when absent.
    TiXmlElement* child(const char* name) const;

private:
    std::unique_ptr<TiXmlDocument> m_document;
    TiXmlElement* m_root = nullptr;
    std::string m_text;
    std::string m_failureText;
};

// Attribute readers of reply elements; every one tolerates a missing
// attribute and any text.
namespace vzuc {
bool hasAttribute(const TiXmlElement* element, const char* name);
// The attribute's text, "" when missing.
std::string textAttribute(const TiXmlElement* element, const char* name);
// strtol base 10 saturated to 32 bits (as a 32-bit long reads it); 0 when
// missing or without digits.
int numberAttribute(const TiXmlElement* element, const char* name);
// strtol base 10 saturated to 32 bits of any text.
int readNumber(const char* text);
} // namespace vzuc
