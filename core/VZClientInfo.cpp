#include "VZClientInfo.h"

CVZClientInfo& CVZClientInfo::instance()
{
    static CVZClientInfo info;
    return info;
}
