#pragma once
// Results and progress of the clerk's HTTP file transfers (uploads to the
// user centre, downloads of visitors' and frequent files). Every call comes on
// the GUI thread. The contact lives only for the call.
//
// Codes: 0 success; 2 the service answered with an error; 4 the reply is not
// the expected XML; 5 transport failure, HTTP status other than 200, empty
// body, or a file that could not be written; 6 no memory for the reply;
// 7 an upload reply without a file address.

#include "VZContact.h"

#include <string>

class IVZClerkFileHandler
{
public:
    virtual ~IVZClerkFileHandler() = default;
    virtual void onSendResult(int code, std::string fileName, std::string fileAddress, CVZContact* contact,
                              int transferId) = 0;
    virtual void onSendProgress(int transferId, int done, int total, CVZContact* contact) = 0;
    virtual void onReceiveResult(int code, std::string fileName, std::string fileAddress, CVZContact* contact,
                                 int transferId) = 0;
    virtual void onReceiveProgress(int transferId, int received, int total, CVZContact* contact) = 0;
};

// Does nothing; the main window's handler derives from it and overrides.
class CVZClerkFileHandler : public IVZClerkFileHandler
{
public:
    void onSendResult(int, std::string, std::string, CVZContact*, int) override {}
    void onSendProgress(int, int, int, CVZContact*) override {}
    void onReceiveResult(int, std::string, std::string, CVZContact*, int) override {}
    void onReceiveProgress(int, int, int, CVZContact*) override {}
};
