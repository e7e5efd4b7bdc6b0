// UTL_convert: integer and fixed-decimal text conversion.
#include "UTL_convert.h"

#include <cmath>
#include <climits>

// [SECTION] integers
// The digits of a magnitude, at least min_digits of them (at most 10).
static void write_magnitude(unsigned magnitude, char* p, int min_digits)
{
    unsigned place = 1000000000u;
    for (int k = 9; k >= 1; --k, place /= 10) {
        if (magnitude >= place || min_digits >= k + 1) *p++ = char('0' + (magnitude / place) % 10);
    }
    *p++ = char('0' + magnitude % 10);
    *p = 0;
}

// The magnitude as unsigned, so that INT_MIN has one (2147483648).
static unsigned magnitude_of(int value) { return value < 0 ? 0u - unsigned(value) : unsigned(value); }

void int_to_str(int value, char* buf, int min_digits, int force_plus)
{
    char* p = buf;
    if (value < 0) *p++ = '-';
    else if (force_plus) *p++ = '+';
    write_magnitude(magnitude_of(value), p, min_digits);
}

int str_to_int(const std::string& text)
{
    if (text.empty()) return -1;
    for (char c : text)
        if (!(c >= '0' && c <= '9') && c != '+' && c != '-') return -1;
    size_t start = 0;
    bool negative = false;
    if (text[0] == '+' || text[0] == '-') {
        negative = text[0] == '-';
        start = 1;
    }
    size_t count = text.size() - start;
    if (count == 0 || count > 9) return -1;
    int value = 0;
    for (size_t i = start; i < text.size(); ++i) {
        // A sign after the first character passes the check above; it
        // contributes nothing here.
        if (text[i] < '0' || text[i] > '9') continue;
        value = value * 10 + (text[i] - '0');
    }
    return negative ? -value : value;
}

// [SECTION] decimals
// Values whose integer part does not fit an int show the nearest int and no
// fraction; non-finite values read as 0.
static bool fits_int(float value) { return value > -2147483648.0f && value < 2147483648.0f; }

static int truncated_int(float value)
{
    if (!fits_int(value)) return value < 0 ? INT_MIN : INT_MAX;
    return int(std::trunc(value));
}

static unsigned fraction_digits(float value, int integer_part, int decimals)
{
    if (!fits_int(value)) return 0;
    // Single precision throughout, as the on-screen texts were always made.
    const float scale = powf(10.0f, float(decimals));
    const float product = scale * (value - float(integer_part));
    const float scaled = fabsf(truncf(product));
    if (!(scaled < 4294967296.0f)) return 0;
    return unsigned(scaled);
}

void flt_to_str(float value, std::string* out, int digits, int decimals, int blank_sign)
{
    if (decimals < 0) return;
    static std::string integer_text;
    static std::string fraction_text;
    char buf[16];
    if (!std::isfinite(value)) value = 0;

    int integer_part = truncated_int(value);
    unsigned fraction = fraction_digits(value, integer_part, decimals);

    write_magnitude(magnitude_of(integer_part), buf, digits - decimals);
    integer_text = buf;
    for (size_t i = 0; i + 1 < integer_text.size() && integer_text[i] == '0'; ++i) integer_text[i] = ' ';

    write_magnitude(fraction, buf, decimals);
    fraction_text = buf;

    std::string sign;
    if (value < 0) sign = "-";
    else if (blank_sign) sign = " ";
    *out = sign + integer_text;
    if (decimals > 0) *out += "." + fraction_text;
}

// [SECTION] paths
static std::string g_last_component;

void get_path_with_path(std::string& folder, const std::string& path)
{
    if (path.empty()) {
        folder.clear();
        g_last_component.clear();
        return;
    }
    long i = long(path.size()) - 1;
    if (path.size() >= 3 && path.back() == '/') --i;
    for (; i > 0; --i)
        if (path[size_t(i)] == '/') break;
    if (i == 0 && path[0] != '/') {
        folder.clear();
        g_last_component = path;
        return;
    }
    folder = path.substr(0, size_t(i) + 1);
    g_last_component = path.substr(size_t(i) + 1);
}

const std::string& get_path_last_component() { return g_last_component; }
