// The contact key as a type-25 item: its 8-byte form as the value.

#include "VZContact.h"
#include "VZPackParam.h"

CVZPackParam CVZContact::SVZContactKey::toPackParam() const
{
    uint8_t bytes[8];
    const int n = toBytes(bytes);
    CVZPackParam param;
    param.setValue(bytes, n);
    param.setType(CVZPackParam::kTypeContactKey);
    return param;
}

void CVZContact::SVZContactKey::fromPackParam(const CVZPackParam& param)
{
    if (param.type() != CVZPackParam::kTypeContactKey)
        return;
    // fromBytes stops at the given length, so a short value cannot be over-read.
    fromBytes(param.value(), param.value() ? param.length() : 0);
}
