// For each path read from standard input, prints what ICU's charset detector makes of the
// file's bytes: its best guess, a tab, its confidence (0-100), a tab, the path.
#include <unicode/ucsdet.h>

#include <fstream>
#include <iostream>
#include <iterator>
#include <string>

int main() {
    UErrorCode status = U_ZERO_ERROR;
    UCharsetDetector* detector = ucsdet_open(&status);
    if (U_FAILURE(status)) return 1;
    std::string path;
    while (std::getline(std::cin, path)) {
        std::ifstream in(path, std::ios::binary);
        const std::string bytes((std::istreambuf_iterator<char>(in)),
                                std::istreambuf_iterator<char>());
        status = U_ZERO_ERROR;
        ucsdet_setText(detector, bytes.data(), static_cast<int32_t>(bytes.size()), &status);
        const UCharsetMatch* match = ucsdet_detect(detector, &status);
        const char* name =
            match != nullptr && U_SUCCESS(status) ? ucsdet_getName(match, &status) : "none";
        const int confidence = match != nullptr ? ucsdet_getConfidence(match, &status) : 0;
        std::cout << name << '\t' << confidence << '\t' << path << '\n';
    }
    ucsdet_close(detector);
    return 0;
}
