// XML Schema validation of instances: fuzzer bytes as the instance
// document, validated against one of a fixed set of schemas (chosen by the
// option bits) through the tree and through the stream.
//
// Input: control byte, then the instance document.  Bit 2 of the options
// asks for defaults to be added to the tree.  No resource is ever loaded:
// schema location attributes in the instance name nothing the loader
// serves.
//
// Promises checked: for a well-formed document (entity references
// included) without an injected allocation failure, tree and stream
// validation give the same result, unless the tree walk met a reference
// to an entity it cannot find; everything is freed.
#include "fuzz.hpp"

#include <ostrel/io.h>
#include <ostrel/parser.h>
#include <ostrel/schemas.h>
#include <ostrel/tree.h>

#include <cstring>

using namespace ostrel::fuzz;

namespace {

const char *const kSchemas[] = {
    // Content models, attributes and their wildcards, defaults and fixed values.
    R"(<xs:schema xmlns:xs="http://www.w3.org/2001/XMLSchema" xmlns:t="urn:t" targetNamespace="urn:t"
         elementFormDefault="qualified">
  <xs:element name="r">
    <xs:complexType>
      <xs:sequence>
        <xs:element name="a" type="xs:int" minOccurs="0" maxOccurs="3" default="7"/>
        <xs:choice maxOccurs="unbounded">
          <xs:element name="b" type="t:bt" nillable="true"/>
          <xs:element ref="t:c"/>
          <xs:any namespace="##other" processContents="lax"/>
        </xs:choice>
        <xs:element name="d" fixed="x" minOccurs="0"/>
      </xs:sequence>
      <xs:attribute name="n" type="xs:decimal" use="required"/>
      <xs:attribute name="f" type="xs:string" fixed="ok"/>
      <xs:attribute name="g" type="xs:token" default="dflt"/>
      <xs:anyAttribute namespace="##other" processContents="strict"/>
    </xs:complexType>
  </xs:element>
  <xs:element name="c" type="xs:string"/>
  <xs:attribute name="ga" type="xs:ID"/>
  <xs:complexType name="bt" mixed="true">
    <xs:all><xs:element name="x" minOccurs="0"/><xs:element name="y" minOccurs="0"/></xs:all>
    <xs:attribute name="k" type="xs:QName"/>
  </xs:complexType>
  <xs:complexType name="bt2"><xs:complexContent><xs:extension base="t:bt">
    <xs:attribute name="e" type="xs:boolean"/></xs:extension></xs:complexContent></xs:complexType>
</xs:schema>)",
    // Simple types: lists, unions, facets, IDs.
    R"(<xs:schema xmlns:xs="http://www.w3.org/2001/XMLSchema">
  <xs:element name="r">
    <xs:complexType>
      <xs:sequence>
        <xs:element name="l" minOccurs="0" maxOccurs="unbounded">
          <xs:simpleType><xs:restriction><xs:simpleType><xs:list itemType="xs:int"/></xs:simpleType>
            <xs:maxLength value="3"/></xs:restriction></xs:simpleType>
        </xs:element>
        <xs:element name="u" minOccurs="0" maxOccurs="unbounded">
          <xs:simpleType><xs:union memberTypes="xs:date xs:boolean">
            <xs:simpleType><xs:restriction base="xs:string"><xs:enumeration value="none"/>
              <xs:enumeration value="some"/></xs:restriction></xs:simpleType></xs:union></xs:simpleType>
        </xs:element>
        <xs:element name="p" minOccurs="0" maxOccurs="unbounded">
          <xs:complexType><xs:simpleContent><xs:extension base="xs:string">
            <xs:attribute name="id" type="xs:ID"/><xs:attribute name="ref" type="xs:IDREFS"/>
          </xs:extension></xs:simpleContent></xs:complexType>
        </xs:element>
        <xs:element name="s" minOccurs="0" maxOccurs="unbounded">
          <xs:simpleType><xs:restriction base="xs:decimal"><xs:totalDigits value="5"/>
            <xs:fractionDigits value="2"/><xs:minInclusive value="-10"/><xs:pattern value="[0-9.-]+"/>
          </xs:restriction></xs:simpleType>
        </xs:element>
      </xs:sequence>
    </xs:complexType>
  </xs:element>
</xs:schema>)",
    // Identity constraints and xsi:type.
    R"(<xs:schema xmlns:xs="http://www.w3.org/2001/XMLSchema">
  <xs:element name="r">
    <xs:complexType>
      <xs:sequence>
        <xs:element name="item" minOccurs="0" maxOccurs="unbounded" type="base"/>
        <xs:element name="use" minOccurs="0" maxOccurs="unbounded">
          <xs:complexType><xs:attribute name="to" type="xs:int"/></xs:complexType>
        </xs:element>
      </xs:sequence>
    </xs:complexType>
    <xs:key name="k"><xs:selector xpath="item"/><xs:field xpath="@id"/></xs:key>
    <xs:unique name="u"><xs:selector xpath=".//name"/><xs:field xpath="."/></xs:unique>
    <xs:keyref name="kr" refer="k"><xs:selector xpath="use"/><xs:field xpath="@to"/></xs:keyref>
  </xs:element>
  <xs:complexType name="base">
    <xs:sequence><xs:element name="name" type="xs:string" minOccurs="0"/></xs:sequence>
    <xs:attribute name="id" type="xs:int"/>
  </xs:complexType>
  <xs:complexType name="more"><xs:complexContent><xs:extension base="base">
    <xs:sequence><xs:element name="extra" type="xs:string"/></xs:sequence>
  </xs:extension></xs:complexContent></xs:complexType>
  <xs:complexType name="blocked" block="extension"><xs:complexContent><xs:restriction base="base">
    <xs:attribute name="id" type="xs:int" use="required"/></xs:restriction></xs:complexContent></xs:complexType>
</xs:schema>)",
};
constexpr int kSchemaCount = sizeof(kSchemas) / sizeof(kSchemas[0]);

xmlSchemaPtr gSchemas[kSchemaCount];

xmlParserInputPtr noLoad(const char *, const char *, xmlParserCtxtPtr) { return nullptr; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    static bool once = [] {
        initOnce();
        xmlSetExternalEntityLoader(noLoad);
        for (int i = 0; i < kSchemaCount; i++) {
            xmlSchemaParserCtxtPtr p =
                xmlSchemaNewMemParserCtxt(kSchemas[i], static_cast<int>(std::strlen(kSchemas[i])));
            gSchemas[i] = xmlSchemaParse(p);
            xmlSchemaFreeParserCtxt(p);
            FUZZ_CHECK(gSchemas[i] != nullptr);
        }
        return true;
    }();
    (void)once;
    Reader in(data, size);
    unsigned opts = begin(in);
    std::string doc = in.rest();
    xmlSchemaPtr schema = gSchemas[(opts & 3) % kSchemaCount];
    int options = (opts & 4) ? XML_SCHEMA_VALIDATE_CREATE_DEFAULTS : 0;

    int treeResult = -2;
    bool comparable = false;
    xmlDocPtr tree = xmlReadMemory(doc.data(), static_cast<int>(doc.size()), "fuzz.xml", nullptr, XML_PARSE_NO_NETWORK);
    if (tree) {
        comparable = true;  // read only when well-formed
        xmlSchemaValidCtxtPtr v = xmlSchemaNewValidCtxt(schema);
        if (v) {
            xmlSchemaSetValidOptions(v, options);
            treeResult = xmlSchemaValidateDoc(v, tree);
            xmlSchemaFreeValidCtxt(v);
        }
        xmlFreeDoc(tree);
    }
    int streamResult = -2;
    xmlSchemaValidCtxtPtr v = xmlSchemaNewValidCtxt(schema);
    if (v) {
        xmlParserInputBufferPtr buf =
            xmlParserInputBufferCreateMem(doc.data(), static_cast<int>(doc.size()), XML_CHAR_ENCODING_NONE);
        if (buf) streamResult = xmlSchemaValidateStream(v, buf, XML_CHAR_ENCODING_NONE, nullptr, nullptr);
        xmlSchemaFreeValidCtxt(v);
    }
    if (comparable && !Alloc::hit() && treeResult != -1) FUZZ_CHECK(treeResult == streamResult);
    end();
    return 0;
}
