// The command groups of kvtool. Each returns the process exit status: 0 success, 1 a fault in
// the data, 2 a usage error.
#pragma once

int KvTool_Version(int argc, char** argv);
// text dump FILE LANG [--base FILE] | text check FILE... [--lang ID]
int KvTool_Text(int argc, char** argv);
// store dump FILE: the record tree of a record store (font files, stored bitmaps).
int KvTool_Store(int argc, char** argv);
int KvTool_Lzw(int argc, char** argv);
int KvTool_Archive(int argc, char** argv);
// font build FONT.ttf --size PX OUT.fnt [...] | font render FONT.fnt TEXT OUT.png [--width W]
int KvTool_Font(int argc, char** argv);
// image info IN | image convert IN OUT.png: a picture as the setup program's loaders decode it.
int KvTool_Image(int argc, char** argv);
// gui gallery OUT.png: every look and state of the button, label, panel and scroll bar.
int KvTool_Gui(int argc, char** argv);
// dist build PROJECT OUT | dist check DIR [--strict] | dist slots [OUT.md]: whole distributions.
int KvTool_Dist(int argc, char** argv);
