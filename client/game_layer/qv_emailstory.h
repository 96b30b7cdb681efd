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
	// What a step asks the window to report to the server.
	enum Report : int
	{
		kReportNone = 0,
		kReportCheckEmail = 1,   // "QV_CheckEmail"
		kReportDecryptEmail = 2, // "QV_DecryptEmail"
	};
	static constexpr float kDecryptSeconds = 5.0f;

	QVEmailStory() { Reset(); }
	// Every mail unread, nothing revealed, reported or decrypted.
	void Reset();
	// Each reveal happens once; true when it changed the rows.
	bool RevealEncryptedEmail();
	bool RevealDecryptProgram();

	// The mail shown by each row, in row order.
	const std::vector<int>& Rows() const { return m_Rows; }
	// A row's text with the list's colour markers: white read, red unread.
	std::string RowText(int row) const;
	// -1 for a row that does not exist.
	int MailAtRow(int row) const;
	const std::string& ListLine(int mail) const { return m_Mails[mail].line; }
	const std::string& Body(int mail) const { return m_Mails[mail].body; }
	bool IsRead(int mail) const { return m_Mails[mail].read; }

	// The player selected a row: its mail is marked read; the encrypted mail
	// reports the check once per reset; the program's mail starts the
	// decryption once. Answers the report to send; rowsChanged says the rows'
	// texts changed.
	int SelectRow(int row, float now, bool& rowsChanged);
	// While decrypting: the progress 0..1; past the end the mail decrypts and
	// the decrypt report is answered (with rowsChanged set).
	int Advance(float now, float& progress, bool& rowsChanged);
	bool IsDecrypting() const { return m_bDecrypting; }
	bool IsDecrypted() const { return m_bDecrypted; }

private:
	struct Mail
	{
		std::string line, body;
		bool read = false;
	};
	void RefreshRows();

	Mail m_Mails[kMailCount];
	std::vector<int> m_Rows;
	float m_flDecryptStart = 0.0f;
	bool m_bCheckReported = false;
	bool m_bDecrypted = false;
	bool m_bDecrypting = false;
	bool m_bEncryptedShown = false;
	bool m_bProgramShown = false;
};
