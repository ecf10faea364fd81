#pragma once
// TinyXML entry points for text and files that come from outside.
//
// TinyXML 2.6 can step over the terminating NUL of its input: a multi-byte
// lead byte or an entity cut short at the very end makes it read a few bytes
// past the text. It is therefore always handed a copy followed by spare NULs.

#include <tinyxml.h>

#include <cstdio>
#include <string>

// Parses text (up to its first NUL, as TinyXML reads it); true when it parsed.
bool parseXmlText(TiXmlDocument& document, const std::string& text,
                  TiXmlEncoding encoding = TIXML_DEFAULT_ENCODING);

// Reads a whole stream or file and parses it as TiXmlDocument::LoadFile does
// (line ends normalised to "\n"); false when it cannot be read or parsed.
bool loadXmlStream(TiXmlDocument& document, std::FILE* file, TiXmlEncoding encoding = TIXML_DEFAULT_ENCODING);
bool loadXmlFile(TiXmlDocument& document, const std::string& path,
                 TiXmlEncoding encoding = TIXML_DEFAULT_ENCODING);
