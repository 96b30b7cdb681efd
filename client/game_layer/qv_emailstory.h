#pragma once
// The office computer's e-mail story, without windows: four fixed mails, two
// revealed by the server's map logic, read marks, and the decryption that the
// decrypt program's mail starts. The list shows only the revealed mails, and a
// row always stands for the mail it displays.
#include <string>
#include <vector>

class QVEmailStory
{
public:
	enum : int
	{
		kEncryptedMail = 2,
		kProgramMail = 3,
		kMailCount = 4,
	};
	// The progress the decryption makes each second: it takes five.
	static constexpr float kDecryptRate = 0.2f;

	// The game's mails, in index order: the list line and the body.
	static const char* StoryLine(int mail);
	static const char* StoryBody(int mail);

	QVEmailStory() { Reset(); }
	// No mails, nothing revealed, reported or decrypted.
	void Reset();
	// Appends an unread mail.
	void AddEmail(const char* line, const char* body);
	// Each reveal happens once; true when it changed the rows.
	bool RevealEncryptedEmail();
	bool RevealDecryptProgram();

	// The mail shown by each row, in row order.
	const std::vector<int>& Rows() const { return m_Rows; }
	// A row's text with the list's colour markers: white read, red unread.
	std::string RowText(int row) const;
	// -1 for a row that does not exist.
	int MailAtRow(int row) const;
	int MailCount() const { return static_cast<int>(m_Mails.size()); }
	const std::string& ListLine(int mail) const { return m_Mails[static_cast<size_t>(mail)].line; }
	const std::string& Body(int mail) const { return m_Mails[static_cast<size_t>(mail)].body; }
	bool IsRead(int mail) const { return m_Mails[static_cast<size_t>(mail)].read; }

	// True when the mail was unread and is read now.
	bool MarkRead(int mail);
	// True the first time after a reset: the check is to be reported.
	bool TakeCheckReport();
	void StartDecrypting(float now);
	// (now - start) x the rate; 1 is the end.
	float DecryptProgress(float now) const { return (now - m_flDecryptStart) * kDecryptRate; }
	// The encrypted mail reads plain and unread again.
	void Decrypt();
	bool IsDecrypting() const { return m_bDecrypting; }
	bool IsDecrypted() const { return m_bDecrypted; }

private:
	struct Mail
	{
		std::string line, body;
		bool read = false;
	};
	void RefreshRows();

	std::vector<Mail> m_Mails;
	std::vector<int> m_Rows;
	float m_flDecryptStart = 0.0f;
	bool m_bCheckReported = false;
	bool m_bDecrypted = false;
	bool m_bDecrypting = false;
	bool m_bEncryptedShown = false;
	bool m_bProgramShown = false;
};
