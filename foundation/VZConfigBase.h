#pragma once
// Interface of the two configuration objects (machine-wide and per user).

class CVZConfigBase
{
public:
    virtual ~CVZConfigBase() = default;
    virtual void load() = 0;
    virtual void save() = 0;
};
