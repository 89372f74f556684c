#pragma once
// What the wallet sets up at start: the store's own purchase dialog when the
// run asks for it, and the wallet's hooks on the automation channel:
//
//   {"cmd": "hook", "name": "openWallet", "args": {"page": "charge", "goldCount": 12}}
//   {"cmd": "hook", "name": "openWallet", "args": {"page": "diamond"}}
//   {"cmd": "hook", "name": "outsidePay", "args": {"next": "cancelled"}}
//
// "openWallet" pushes a wallet page onto the selected tab's stack, as the
// own page or the gift panel does. "outsidePay" scripts the outside payment
// stand-in's next payment ("paid", "paidByReturn", "cancelled", "failed",
// "notADictionary").
class BLWalletSetup {
public:
    static void install();
};
