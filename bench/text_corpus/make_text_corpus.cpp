// Writes a large plain-text corpus fast, for the scale benchmark (a billion words in a few minutes).
//
//     make_text_corpus OUTDIR WORDS [--files N] [--seed S] [--vocabulary V]
//
// OUTDIR (new or empty) receives doc-00001.txt ... with WORDS words in all, split evenly. The text is
// English-like: pronounceable pseudo-words drawn with Zipf weights from a vocabulary that grows with
// the corpus (as real archives do; --vocabulary fixes its size instead), sentences of 3 to 30 words,
// paragraphs of 1 to 7 sentences, and a pool of boilerplate sentences shared by all files, so that phrases of
// 19 words and more repeat. The same arguments give identical files. The last line on stdout is a JSON
// summary.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <sys/stat.h>

namespace {

struct Random {
    std::uint64_t state;
    std::uint64_t next()
    {
        state ^= state << 13;
        state ^= state >> 7;
        state ^= state << 17;
        return state;
    }
    std::uint32_t below(std::uint32_t n) { return std::uint32_t((next() >> 32) * n >> 32); }
    double unit() { return double(next() >> 11) * (1.0 / 9007199254740992.0); }
};

std::string pseudoWord(Random& random, std::uint32_t rank)
{
    static const char* starts[] = { "b", "c", "d", "f", "g", "h", "j", "k", "l", "m", "n", "p", "r", "s", "t",
        "v", "w", "br", "cl", "dr", "fl", "gr", "pl", "pr", "sh", "st", "th", "tr" };
    static const char* vowels[] = { "a", "e", "i", "o", "u", "ai", "ea", "ie", "ou", "oo" };
    static const char* ends[] = { "", "", "n", "r", "s", "t", "l", "m", "nd", "st", "ng", "ck" };
    const std::uint32_t syllables = rank < 100 ? 1 : rank < 5000 ? 2 : 2 + random.below(3);
    std::string w;
    for (std::uint32_t s = 0; s < syllables; ++s) {
        w += starts[random.below(28)];
        w += vowels[random.below(10)];
        w += ends[random.below(12)];
    }
    // The rank in base 26 makes every word distinct.
    for (std::uint32_t r = rank; r > 0; r /= 26)
        w += char('a' + r % 26);
    return w;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 3) {
        std::fprintf(
            stderr, "usage: make_text_corpus OUTDIR WORDS [--files N] [--seed S] [--vocabulary V]\n");
        return 2;
    }
    const std::string outdir = argv[1];
    const std::uint64_t total = std::strtoull(argv[2], nullptr, 10);
    std::uint64_t files = std::max<std::uint64_t>(1, total / 1000000);
    std::uint64_t seed = 1;
    std::uint64_t fixedVocabulary = 0;
    for (int i = 3; i + 1 < argc; i += 2) {
        if (std::strcmp(argv[i], "--files") == 0)
            files = std::max<std::uint64_t>(1, std::strtoull(argv[i + 1], nullptr, 10));
        else if (std::strcmp(argv[i], "--seed") == 0)
            seed = std::strtoull(argv[i + 1], nullptr, 10);
        else if (std::strcmp(argv[i], "--vocabulary") == 0)
            fixedVocabulary = std::strtoull(argv[i + 1], nullptr, 10);
    }
    mkdir(outdir.c_str(), 0755);

    Random random { 0x9E3779B97F4A7C15ULL ^ (seed * 0xD1B54A32D192ED03ULL) };
    // Vocabulary: about 60 * sqrt(words) distinct words (Heaps' law), Zipf weights 1 / rank.
    const auto vocabularySize
        = std::uint32_t(fixedVocabulary > 0 ? std::min<double>(5e6, double(fixedVocabulary))
                                            : std::min<double>(5e6, 2000 + 60 * std::sqrt(double(total))));
    std::vector<std::string> vocabulary(vocabularySize);
    for (std::uint32_t r = 0; r < vocabularySize; ++r)
        vocabulary[r] = pseudoWord(random, r);
    // A table of 2^22 ranks drawn by the Zipf weights: one lookup per word.
    std::vector<double> cumulative(vocabularySize);
    double sum = 0;
    for (std::uint32_t r = 0; r < vocabularySize; ++r)
        cumulative[r] = sum += 1.0 / (r + 1.0);
    constexpr std::uint32_t tableBits = 22;
    std::vector<std::uint32_t> table(1U << tableBits);
    for (std::uint32_t i = 0; i < table.size(); ++i) {
        const double target = (i + random.unit()) / double(table.size()) * sum;
        table[i] = std::uint32_t(
            std::lower_bound(cumulative.begin(), cumulative.end(), target) - cumulative.begin());
    }
    // Boilerplate: 300 sentences of 8 to 40 words that every part of the corpus repeats.
    std::vector<std::string> boilerplate(300);
    std::vector<std::uint32_t> boilerplateWords(boilerplate.size());
    for (std::size_t b = 0; b < boilerplate.size(); ++b) {
        boilerplateWords[b] = 8 + random.below(33);
        for (std::uint32_t k = 0; k < boilerplateWords[b]; ++k)
            boilerplate[b] += (k ? " " : "") + vocabulary[table[random.below(1U << tableBits)]];
    }

    std::string buffer;
    std::uint64_t written = 0;
    for (std::uint64_t f = 0; f < files; ++f) {
        const std::uint64_t target = total * (f + 1) / files;
        char name[64];
        std::snprintf(name, sizeof name, "/doc-%05llu.txt", (unsigned long long)(f + 1));
        std::FILE* out = std::fopen((outdir + name).c_str(), "wb");
        if (!out) {
            std::perror((outdir + name).c_str());
            return 1;
        }
        buffer.clear();
        while (written < target) {
            const std::uint32_t sentences = 1 + random.below(7);
            for (std::uint32_t s = 0; s < sentences && written < target; ++s) {
                if (random.below(20) == 0 && written + boilerplateWords[0] < target) {
                    const std::uint32_t b = random.below(std::uint32_t(boilerplate.size()));
                    if (written + boilerplateWords[b] <= target) {
                        buffer += boilerplate[b];
                        buffer += ". ";
                        written += boilerplateWords[b];
                        continue;
                    }
                }
                const std::uint32_t words = 3 + random.below(28);
                for (std::uint32_t k = 0; k < words && written < target; ++k) {
                    buffer += vocabulary[table[random.below(1U << tableBits)]];
                    buffer += k + 1 == words ? ". " : " ";
                    ++written;
                }
            }
            buffer += "\n";
            if (buffer.size() > (1U << 22)) {
                std::fwrite(buffer.data(), 1, buffer.size(), out);
                buffer.clear();
            }
        }
        std::fwrite(buffer.data(), 1, buffer.size(), out);
        if (std::fclose(out) != 0) {
            std::perror((outdir + name).c_str());
            return 1;
        }
    }
    std::printf("{\"files\": %llu, \"words\": %llu, \"vocabulary\": %u}\n", (unsigned long long)files,
        (unsigned long long)written, vocabularySize);
    return 0;
}
