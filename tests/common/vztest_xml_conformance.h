#pragma once
// Whether documents are well-formed XML 1.0 as a conforming parser sees them:
// Python's expat, the parser of the simulated service, reads each one. Our
// own TinyXML takes much that XML forbids, so it cannot be the judge.

#include <QTemporaryDir>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace vztest {

// One line per document that does not parse: its index and expat's reason.
// "" when every document is well-formed.
inline std::string notWellFormed(const std::vector<std::string>& documents)
{
    QTemporaryDir dir;
    if (!dir.isValid())
        return "no temporary folder";
    const std::string path = dir.path().toStdString();
    for (size_t i = 0; i < documents.size(); ++i)
        std::ofstream(path + "/" + std::to_string(i) + ".xml", std::ios::binary) << documents[i];
    std::ofstream(path + "/check.py") << R"PY(
import sys, xml.parsers.expat
d, n = sys.argv[1], int(sys.argv[2])
with open(d + '/report', 'w') as report:
    for i in range(n):
        parser = xml.parsers.expat.ParserCreate()
        try:
            parser.Parse(open('%s/%d.xml' % (d, i), 'rb').read(), True)
        except xml.parsers.expat.ExpatError as e:
            report.write('%d: %s\n' % (i, e))
)PY";
    const std::string command =
        "python3 '" + path + "/check.py' '" + path + "' " + std::to_string(documents.size());
    if (std::system(command.c_str()) != 0)
        return "the checker did not run";
    std::ifstream report(path + "/report", std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(report), std::istreambuf_iterator<char>());
}

} // namespace vztest
