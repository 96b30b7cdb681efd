#pragma once
// For the tests that read both game libraries at once: server.so and client.so
// loaded side by side by the host and started, as the engine starts them.
#include <gtest/gtest.h>

#include "platform/host/qvhost.h"
#include "platform/testing/qv_program.h"
#include "platform/testing/qv_testing.h"

class LibraryPairTest : public ::testing::Test
{
protected:
	void SetUp() override
	{
		HostOptions options;
		options.binDir = qv::OwnBinDir();
		options.gameDir = qv::SourceDir() + "/game";
		ASSERT_TRUE(host.Load(options)) << host.LastError();
		ASSERT_TRUE(host.StartGame()) << host.LastError();
		ASSERT_TRUE(host.Server() && host.Client());
	}
	qv::LogCapture quiet;
	CQvHost host;
};
