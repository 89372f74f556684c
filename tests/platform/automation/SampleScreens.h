#pragma once
// Screens of platform widgets for the automation channel's tests: a form
// with a label, a button, an image, a phone field whose "should change"
// hook takes digits only and at most 11 of them, and a table of 30 rows;
// and a second screen to push over it, whose back button pops it.
#include "platform/ui/Button.h"
#include "platform/ui/GestureRecognizer.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/TableView.h"
#include "platform/ui/TextField.h"
#include "platform/ui/ViewController.h"

#include <QStringList>

namespace automationtest {

class SampleFormScreen : public platform::ViewController, platform::TextFieldDelegate, platform::TableViewDataSource,
                         platform::TableViewDelegate {
    Q_OBJECT
public:
    static constexpr int kRows = 30;
    static constexpr int kPhoneLength = 11;

    void viewDidLoad() override;

    platform::Label* titleLabel = nullptr;
    platform::Button* loginButton = nullptr;
    platform::ImageView* logoView = nullptr;
    platform::TextField* phoneField = nullptr;
    platform::Label* hiddenLabel = nullptr;
    platform::TableView* tableView = nullptr;

    int taps = 0;
    int longPresses = 0;
    int returns = 0;
    QStringList replacements; // what the hook was asked to put in
    QList<int> selectedRows;
    int dragsBegun = 0;
    int dragsEnded = 0;

    bool textFieldShouldChangeCharactersInRange(platform::TextField*, const platform::TextRange& range,
                                                const QString& replacement) override;
    bool textFieldShouldReturn(platform::TextField*) override;
    int numberOfRowsInSection(platform::TableView*, int) override { return kRows; }
    platform::TableViewCell* cellForRowAtIndexPath(platform::TableView* table, const platform::IndexPath& path) override;
    void didSelectRowAtIndexPath(platform::TableView*, const platform::IndexPath& path) override;
    void scrollViewWillBeginDragging(platform::ScrollView*) override { ++dragsBegun; }
    void scrollViewDidEndDragging(platform::ScrollView*, bool) override { ++dragsEnded; }
};

class SampleDetailScreen : public platform::ViewController {
    Q_OBJECT
public:
    void viewDidLoad() override;

    // Where a tap on its back button is recorded, by the screen's name (a
    // popped screen is deleted soon after).
    QString name;
    QStringList* backTaps = nullptr;
};

} // namespace automationtest
