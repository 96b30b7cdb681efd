#pragma once
// Mutation-based robustness runs for the parsers' tests: every seed as it is,
// every cut of the short seeds, then a fixed-seed stream of mutated inputs.
// QV_FUZZ_ITERATIONS raises the mutated count and QV_FUZZ_SEED changes the
// stream for long local runs. A run that stalls on one input prints it and
// aborts; under the sanitizers the input being read when a report ends the
// process is written to a file first, and QV_FUZZ_REPLAY=<that file> feeds
// only it, so every fault can be replayed.
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/common_interface_defs.h>
#endif

namespace qvfuzz
{
inline int Iterations(int ciDefault)
{
	const char* text = std::getenv("QV_FUZZ_ITERATIONS");
	long value = text ? std::strtol(text, nullptr, 10) : 0;
	return value > 0 ? static_cast<int>(value) : ciDefault;
}

// True when QV_FUZZ_REPLAY names one input to read instead of the campaign.
inline bool Replaying() { return std::getenv("QV_FUZZ_REPLAY") != nullptr; }

inline uint64_t BaseSeed()
{
	const char* text = std::getenv("QV_FUZZ_SEED");
	return text ? std::strtoull(text, nullptr, 10) : 0x51ED5EEDull;
}

// splitmix64: small, fast and the same everywhere.
class Rng
{
public:
	explicit Rng(uint64_t seed) : m_state(seed) {}
	uint64_t Next()
	{
		uint64_t z = (m_state += 0x9E3779B97F4A7C15ull);
		z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
		z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
		return z ^ (z >> 31);
	}
	// 0 .. n-1; 0 when n is 0.
	size_t Below(size_t n) { return n ? static_cast<size_t>(Next() % n) : 0; }
	bool OneIn(size_t n) { return Below(n) == 0; }

private:
	uint64_t m_state;
};

class Mutator
{
public:
	// tokens: words of the format worth inserting besides the generic ones.
	explicit Mutator(std::vector<std::string> tokens = {}) : m_tokens(std::move(tokens))
	{
		const char* generic[] = {
			"\"",         "{",        "}",       "\\",          "\r",         "\n",         "\r\n",
			"%n",         "%s%s%s%n", "//",      "/*",          "\"\"",       "{}",         "-",
			".",          "-1",       "0",       "-2147483648", "2147483647", "4294967296", "99999999999999999999",
			"1e39",       "-1e39",    "1e-45",   "nan",         "inf",        "-inf",       "0x",
			"0xFFFFFFFF", "\xFF\xFE", "\xC3\xA9"};
		for (const char* t : generic)
			m_tokens.emplace_back(t);
		m_tokens.emplace_back(1, '\0');
	}

	// One to four stacked mutations of the seed; other seeds feed the splices.
	std::string Mutate(Rng& rng, const std::vector<std::string>& seeds) const
	{
		std::string s = seeds[rng.Below(seeds.size())];
		size_t steps = 1 + rng.Below(4);
		for (size_t i = 0; i < steps; ++i)
			MutateOnce(rng, s, seeds);
		return s;
	}

	void MutateOnce(Rng& rng, std::string& s, const std::vector<std::string>& seeds) const
	{
		static const unsigned char kBytes[] = {'"', '{', '}', '\0', '\r', '\n', '\\', '%', '<', '>',  '(',  ')',
											   '/', '*', '-', '.',  ' ',  '\t', '0',  '9', '!', 0x7F, 0x80, 0xFF};
		static const uint32_t kWords[] = {0u,      1u,       2u,          0x7Fu,       0x80u,       0xFFu,
										  0xFFFFu, 0x10000u, 0x7FFFFFFFu, 0x80000000u, 0xFFFFFFFFu, 0xFFFFFFFEu,
										  16u,     255u,     256u,        511u,        512u};
		static const size_t kRuns[] = {255, 256, 257, 511, 512, 513, 1023, 1024, 1025, 2047, 2048, 2049, 4096, 5000};
		size_t at = rng.Below(s.size() + 1);
		switch (rng.Below(10))
		{
		case 0: // bit flip
			if (!s.empty())
				s[rng.Below(s.size())] ^= static_cast<char>(1u << rng.Below(8));
			break;
		case 1: // interesting byte over one
			if (!s.empty())
				s[rng.Below(s.size())] = static_cast<char>(kBytes[rng.Below(sizeof(kBytes))]);
			break;
		case 2: // interesting byte inserted
			s.insert(at, 1, static_cast<char>(kBytes[rng.Below(sizeof(kBytes))]));
			break;
		case 3: // token inserted
			s.insert(at, m_tokens[rng.Below(m_tokens.size())]);
			break;
		case 4: // long run
		{
			char c = rng.OneIn(2) ? 'a' : static_cast<char>(kBytes[rng.Below(sizeof(kBytes))]);
			s.insert(at, kRuns[rng.Below(sizeof(kRuns) / sizeof(kRuns[0]))], c);
			break;
		}
		case 5: // chunk deleted
			if (!s.empty())
			{
				size_t from = rng.Below(s.size());
				s.erase(from, 1 + rng.Below(std::min<size_t>(s.size() - from, 64)));
			}
			break;
		case 6: // chunk duplicated elsewhere
			if (!s.empty())
			{
				size_t from = rng.Below(s.size());
				std::string chunk = s.substr(from, 1 + rng.Below(std::min<size_t>(s.size() - from, 128)));
				s.insert(rng.Below(s.size() + 1), chunk);
			}
			break;
		case 7: // random bytes
		{
			size_t n = 1 + rng.Below(16);
			std::string bytes;
			for (size_t i = 0; i < n; ++i)
				bytes.push_back(static_cast<char>(rng.Next()));
			if (rng.OneIn(2) || at + n > s.size())
				s.insert(at, bytes);
			else
				s.replace(at, n, bytes);
			break;
		}
		case 8: // a little-endian word of an edge value over the text (counts and lengths in binary files)
		{
			uint32_t w = kWords[rng.Below(sizeof(kWords) / sizeof(kWords[0]))];
			size_t width = rng.OneIn(3) ? 2 : 4;
			if (s.size() >= width)
			{
				size_t pos = rng.Below(s.size() - width + 1);
				if (rng.OneIn(2))
					pos &= ~size_t(3);
				for (size_t i = 0; i < width; ++i)
					s[pos + i] = static_cast<char>(w >> (8 * i));
			}
			break;
		}
		default: // truncation, or a splice with another seed
			if (rng.OneIn(2))
				s.resize(at);
			else
			{
				const std::string& other = seeds[rng.Below(seeds.size())];
				size_t from = rng.Below(other.size() + 1);
				s = s.substr(0, at) + other.substr(from);
			}
			break;
		}
	}

private:
	std::vector<std::string> m_tokens;
};

// The input as a C string literal (bytes outside printable ASCII escaped), cut to limit.
inline std::string Printable(const std::string& input, size_t limit = 1500)
{
	std::string out = "\"";
	for (size_t i = 0; i < input.size() && i < limit; ++i)
	{
		unsigned char c = static_cast<unsigned char>(input[i]);
		if (c == '"' || c == '\\')
			out += std::string("\\") + static_cast<char>(c);
		else if (c == '\n')
			out += "\\n";
		else if (c >= 0x20 && c < 0x7F)
			out += static_cast<char>(c);
		else
		{
			char hex[8];
			std::snprintf(hex, sizeof(hex), "\\x%02X\"\"", c);
			out += hex;
		}
	}
	out += input.size() > limit ? "\"..." : "\"";
	return out;
}

// Sends standard output to /dev/null while it exists, for readers that print
// there directly.
class QuietStdout
{
public:
	QuietStdout()
	{
		std::fflush(stdout);
		m_saved = dup(1);
		int null = open("/dev/null", O_WRONLY);
		if (null >= 0)
		{
			dup2(null, 1);
			close(null);
		}
	}
	~QuietStdout()
	{
		std::fflush(stdout);
		if (m_saved >= 0)
		{
			dup2(m_saved, 1);
			close(m_saved);
		}
	}
	QuietStdout(const QuietStdout&) = delete;
	QuietStdout& operator=(const QuietStdout&) = delete;

private:
	int m_saved = -1;
};

namespace detail
{
inline std::string*& CurrentInput()
{
	static std::string* current = nullptr;
	return current;
}

inline void SaveInput(const char* why)
{
	std::string* input = CurrentInput();
	if (!input)
		return;
	char path[128];
	std::snprintf(path, sizeof(path), "/tmp/qv_fuzz_input_%d.bin", static_cast<int>(getpid()));
	if (FILE* file = std::fopen(path, "wb"))
	{
		std::fwrite(input->data(), 1, input->size(), file);
		std::fclose(file);
		std::fprintf(stderr, "qvfuzz: %s; the input (%zu bytes) is in %s\n", why, input->size(), path);
	}
}
} // namespace detail

// Feeds the inputs to parse and counts them. An input that takes longer than
// stallSeconds stops the program with the input saved.
class Campaign
{
public:
	Campaign(std::vector<std::string> seeds, Mutator mutator = Mutator(), int stallSeconds = 60)
		: m_seeds(std::move(seeds)), m_mutator(std::move(mutator)), m_stallSeconds(stallSeconds)
	{
	}

	// Truncations of seeds up to maxCutSeed bytes at every length (longer ones at
	// 128 even steps), then the mutated inputs; answers the number of inputs read.
	int Run(int mutated, const std::function<void(const std::string& input, Rng& rng)>& parse, size_t maxCutSeed = 600)
	{
		std::atomic<uint64_t> progress{0};
		std::mutex lock;
		std::condition_variable wake;
		bool done = false;
		std::thread watchdog(
			[&]
			{
				std::unique_lock<std::mutex> guard(lock);
				uint64_t seen = progress.load();
				while (!done)
				{
					if (wake.wait_for(guard, std::chrono::seconds(m_stallSeconds), [&] { return done; }))
						break;
					uint64_t now = progress.load();
					if (now == seen)
					{
						detail::SaveInput("one input has stalled the run");
						std::abort();
					}
					seen = now;
				}
			});
#if defined(__SANITIZE_ADDRESS__)
		__sanitizer_set_death_callback([] { detail::SaveInput("a sanitizer report ends the run"); });
#endif

		int count = 0;
		uint64_t base = BaseSeed();
		// The parse's own choices come from the input itself, so a replay walks the same way.
		auto feed = [&](const std::string& input)
		{
			std::string copy = input;
			uint64_t hash = 0xCBF29CE484222325ull;
			for (unsigned char c : copy)
				hash = (hash ^ c) * 0x100000001B3ull;
			struct Current
			{
				explicit Current(std::string* input) { detail::CurrentInput() = input; }
				~Current() { detail::CurrentInput() = nullptr; }
			} current(&copy);
			Rng rng(hash);
			try
			{
				parse(copy, rng);
			}
			catch (...)
			{
				// An exception the parse let out fails the test; the input is kept for replay.
				detail::SaveInput("an exception left the parse");
				throw;
			}
			++progress;
			++count;
		};
		auto stopWatchdog = [&]
		{
			{
				std::lock_guard<std::mutex> guard(lock);
				done = true;
			}
			wake.notify_all();
			watchdog.join();
#if defined(__SANITIZE_ADDRESS__)
			__sanitizer_set_death_callback(nullptr);
#endif
		};
		try
		{
			if (const char* replay = std::getenv("QV_FUZZ_REPLAY"))
			{
				std::string input;
				if (FILE* file = std::fopen(replay, "rb"))
				{
					char chunk[4096];
					for (size_t n; (n = std::fread(chunk, 1, sizeof(chunk), file)) > 0;)
						input.append(chunk, n);
					std::fclose(file);
				}
				feed(input);
			}
			else
			{
				for (const std::string& seed : m_seeds)
				{
					feed(seed);
					size_t step = seed.size() <= maxCutSeed ? 1 : seed.size() / 128;
					for (size_t cut = 0; cut < seed.size(); cut += step)
						feed(seed.substr(0, cut));
				}
				for (int i = 0; i < mutated; ++i)
				{
					Rng rng(base * 0x2545F4914F6CDD1Dull + static_cast<uint64_t>(i));
					feed(m_mutator.Mutate(rng, m_seeds));
				}
			}
		}
		catch (...)
		{
			stopWatchdog();
			throw;
		}
		stopWatchdog();
		return count;
	}

private:
	std::vector<std::string> m_seeds;
	Mutator m_mutator;
	int m_stallSeconds;
};
} // namespace qvfuzz
