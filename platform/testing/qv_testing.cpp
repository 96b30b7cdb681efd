/*
 * Supplies the test executable's main and routes the log and fatal errors into the tests. Captures
 * form a stack through g_capture and m_outer, and both handlers write to its top. The handlers are
 * installed before the tests run, so a fatal report in a test arrives as an exception.
 */
#include "platform/testing/qv_testing.h"
#include "platform/testing/qv_test_programs.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <sys/stat.h>

#include "platform/brodel0/dbg.h"

namespace qv
{
namespace
{
// The innermost live capture; null sends the log to the console.
LogCapture* g_capture = nullptr;

void CaptureSpew(LogKind type, int, const char* text)
{
	if (g_capture)
		g_capture->Append(type, text);
	else
		fputs(text, type == LOGKIND_ERROR ? stderr : stdout);
}

void ThrowingErrorHandler(const char* text)
{
	// The text is recorded first, since the throw leaves this handler at once.
	if (g_capture)
		g_capture->Append(LOGKIND_ERROR, text);
	throw FatalError(text);
}
} // namespace

LogCapture::LogCapture() : m_outer(g_capture) { g_capture = this; }
// Restores the capture that was current at construction, so captures must end in reverse order of
// their creation.
LogCapture::~LogCapture() { g_capture = m_outer; }

void LogCapture::Append(int type, const char* text)
{
	m_text += text;
	// Errors reach only the full text; Warnings() holds warnings alone.
	if (type == LOGKIND_WARNING)
		m_warnings += text;
}

std::string SourceDir()
{
	const char* dir = getenv("QV_SOURCE_DIR");
	return dir ? dir : QV_DEFAULT_SOURCE_DIR;
}

std::string BinaryDir()
{
	const char* dir = getenv("QV_BINARY_DIR");
	return dir ? dir : QV_DEFAULT_BINARY_DIR;
}

std::string ReadSourceFile(const std::string& relative)
{
	std::ifstream in(SourceDir() + "/" + relative, std::ios::binary);
	std::ostringstream text;
	text << in.rdbuf();
	return text.str();
}

void WriteGameManifests(const std::string& gameDir)
{
	std::string scripts = gameDir + "/scripts";
	// mkdir makes one level, so the parent of gameDir must exist. A folder already there does no
	// harm, as the result is not checked.
	mkdir(gameDir.c_str(), 0755);
	mkdir(scripts.c_str(), 0755);
	std::ofstream(scripts + "/surfaceproperties_manifest.txt")
		<< "\"surfaceproperties_manifest\"\n{\n\t\"file\"\t\"scripts/surfaceproperties_test.txt\"\n}\n";
	std::ofstream(scripts + "/surfaceproperties_test.txt") << "metal\n{\n\tdensity 2700\n\tgamematerial M\n}\n";
	std::ofstream(scripts + "/soundscapes_manifest.txt")
		<< "\"soundscapes_manifest\"\n{\n\t\"file\"\t\"scripts/soundscapes_test.txt\"\n}\n";
	std::ofstream(scripts + "/soundscapes_test.txt") << "\"Test.Room\"\n{\n\t\"dsp\"\t\"1\"\n}\n";
}
} // namespace qv

int main(int argc, char** argv)
{
	testing::InitGoogleTest(&argc, argv);
	// Must follow InitGoogleTest, which reads the filter asked for from the command line.
	GTEST_FLAG_SET(filter, qv::FilterForProgram(argv[0], GTEST_FLAG_GET(filter)));
	SpewOutputFunc(qv::CaptureSpew);
	SetErrorHandler(qv::ThrowingErrorHandler);
	return RUN_ALL_TESTS();
}
