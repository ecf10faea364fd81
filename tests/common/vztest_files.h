#pragma once
// Whole-file reads for tests that compare what a transfer wrote.

#include <fstream>
#include <sstream>
#include <string>

namespace vztest {

inline std::string readFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

} // namespace vztest
