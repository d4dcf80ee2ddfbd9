// 按…读取: the user's word on how a file of the results window reads.
#pragma once

#include "text_spelling.h"

// The selected file read as encoding where it has no BOM and is no UTF-8 (Ansi or Gb18030:
// GBK; Big5; Utf8), previewed again; the run of 替换选中的文件 reads it so too. Nothing while
// the list fills or once it is spent.
void ReadSelectedFileAs(Encoding encoding);
