// qzsubconsumer IN.html: prints the text of an HTML file. It stands for a
// program whose project builds the library from source as part of its own
// build, and includes the headers as the installed package lays them out.

#include <htmlpars/htmlpars.h>

#include <fstream>
#include <iostream>
#include <sstream>

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::cerr << "usage: qzsubconsumer IN.html\n";
        return 2;
    }
    std::ifstream in(argv[1], std::ios::binary);
    if (!in) {
        std::cerr << "cannot read " << argv[1] << "\n";
        return 1;
    }
    std::stringstream bytes;
    bytes << in.rdbuf();
    plat::String text = qz::THtmlNode::HTMLtoText(plat::UTF8ToString(bytes.str()));
    std::cout << plat::StringToUTF8(text) << "\n";
    return 0;
}
