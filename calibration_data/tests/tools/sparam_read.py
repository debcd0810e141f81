#!/usr/bin/env python3
"""Independent reader of S-parameter exchange files, for the library's tests.

Reads the file with ElementTree and prints what it holds, one item a line:
  root <attribute>=<value> ...            (attributes in document order)
  device <attribute>=<value> ...          (p_min and p_max as bit patterns)
  comment <text>
  cp <13 bit patterns>
Numbers are read with float() and printed as the 16 hexadecimal digits of
their IEEE 754 double, so the test can compare them exactly (NaN included).
"""

import struct
import sys
import xml.etree.ElementTree as ET


def bits(text):
    return struct.pack(">d", float(text)).hex()


def attributes(element, numeric=()):
    return " ".join(
        "%s=%s" % (name, bits(value) if name in numeric else value)
        for name, value in element.attrib.items())


def main(path):
    parser = ET.XMLParser(target=ET.TreeBuilder(insert_comments=True))
    root = ET.parse(path, parser=parser).getroot()
    print("root", root.tag, attributes(root))
    for device in root:
        print("device", device.tag, attributes(device, ("p_min", "p_max")))
        for child in device:
            if child.tag is ET.Comment:
                print("comment", child.text)
            else:
                print(child.tag, " ".join(bits(token) for token in (child.text or "").split()))


if __name__ == "__main__":
    main(sys.argv[1])
