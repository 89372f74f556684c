#pragma once
// The client's side of the social stand-ins (the local bridges that play
// WeChat, Weibo and QQ on this machine): the small send/cancel dialog the
// bridges ask when nothing scripted their answer, and the automation hooks
// that script their next answers and read what they were asked.
//
// Hooks (see platform/automation/PROTOCOL.md):
//   socialScript  {"service": "weibo"|"wechat"|"qq", "installed"?: bool, and
//                  the next answer: weibo "status", "withUserId", "withToken",
//                  "weiboUid", "nickname", "avatarUrl", "gender", "profile";
//                  wechat "errCode", "code"; qq "sendCode", "errorDescription"}
//   socialRecords {"service"?, "clear"?: bool} -> {"records": [...]}
// Main thread only.
class BLSocialStandIns {
public:
    // The dialog, over the key window; only where a person can answer it
    // (not on the offscreen platform).
    static void installPrompt();
    static void installAutomationHooks();
};
