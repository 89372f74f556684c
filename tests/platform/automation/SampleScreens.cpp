/*
 * Builds the widget trees of the two sample screens and implements the hooks that record what the
 * form was asked to do. Each widget gets an objectName so it can be looked up by name, and the
 * public counters and lists are written only from the callbacks. The form serves as its text
 * field's delegate and as its table's data source and delegate, and it installs all three before
 * reloadData pulls the rows. The detail screen's back button writes the screen's name into a list
 * owned by the caller and then pops the screen.
 */
#include "SampleScreens.h"

#include "platform/ui/NavigationController.h"

#include "platform/ui/View.h"

namespace automationtest {

using platform::setFrame;

void SampleFormScreen::viewDidLoad()
{
    ViewController::viewDidLoad();
    // Every widget below is parented to root, which takes ownership of it.
    QWidget* root = view();
    platform::setBackgroundColor(root, Qt::white);

    titleLabel = new platform::Label(QStringLiteral("登录"), root);
    titleLabel->setObjectName(QStringLiteral("titleLabel"));
    setFrame(titleLabel, QRectF(20, 30, 200, 30));

    loginButton = new platform::Button(root);
    loginButton->setObjectName(QStringLiteral("loginButton"));
    loginButton->setTitle(QStringLiteral("进入"));
    setFrame(loginButton, QRectF(20, 70, 100, 40));
    // With this as the context object, the connection ends when the screen is destroyed.
    connect(loginButton, &platform::Button::clicked, this, [this] { ++taps; });
    platform::addGestureRecognizer(titleLabel, new platform::LongPressGestureRecognizer([this](auto* recognizer) {
        // Only the Began state counts, so a single hold adds one even as the recognizer moves
        // through its later states.
        if (recognizer->state() == platform::GestureRecognizer::State::Began)
            ++longPresses;
    }));
    platform::setUserInteractionEnabled(titleLabel, true);

    logoView = new platform::ImageView(root);
    logoView->setObjectName(QStringLiteral("logoView"));
    logoView->setImageNamed(QStringLiteral("anim_head_0"));
    setFrame(logoView, QRectF(140, 70, 40, 40));

    phoneField = new platform::TextField(root);
    phoneField->setObjectName(QStringLiteral("phoneField"));
    phoneField->setPlaceholder(QStringLiteral("请输入手机号"));
    phoneField->setDelegate(this);
    setFrame(phoneField, QRectF(20, 120, 240, 40));

    hiddenLabel = new platform::Label(QStringLiteral("hidden"), root);
    hiddenLabel->setObjectName(QStringLiteral("hiddenLabel"));
    // Has no frame and starts hidden, so it is in the tree but never shown.
    hiddenLabel->hide();

    tableView = new platform::TableView(platform::TableView::Style::Plain, root);
    tableView->setObjectName(QStringLiteral("tableView"));
    tableView->setDataSource(this);
    tableView->setTableDelegate(this);
    setFrame(tableView, QRectF(0, 170, 320, 300));
    // Rows are pulled only here, after the data source, delegate and frame are all set.
    tableView->reloadData();
}

bool SampleFormScreen::textFieldShouldChangeCharactersInRange(platform::TextField* field,
                                                              const platform::TextRange& range,
                                                              const QString& replacement)
{
    // Recorded before it is judged, so refused replacements are listed too.
    replacements << replacement;
    // A single non-digit refuses the whole replacement; an empty replacement, as in a deletion,
    // passes the loop.
    for (QChar c : replacement) {
        if (!c.isDigit())
            return false;
    }
    // The resulting length is the current length minus the replaced range plus the replacement.
    // For example, 10 digits plus "12" at an empty range gives 12, which is over 11 and refused;
    // "12" over a 2-character range gives 10, which is accepted.
    return field->text().size() - range.length + replacement.size() <= kPhoneLength;
}

bool SampleFormScreen::textFieldShouldReturn(platform::TextField*)
{
    ++returns;
    return true;
}

platform::TableViewCell* SampleFormScreen::cellForRowAtIndexPath(platform::TableView* table,
                                                                 const platform::IndexPath& path)
{
    // A reused "row" cell already holds the two named labels, and a fresh cell gets them here, so
    // the lookups by objectName below find them on both paths.
    platform::TableViewCell* cell = table->dequeueReusableCellWithIdentifier(QStringLiteral("row"));
    if (!cell) {
        cell = new platform::TableViewCell(platform::TableViewCell::Style::Default, QStringLiteral("row"));
        auto* name = new platform::Label(cell->contentView());
        name->setObjectName(QStringLiteral("nameLabel"));
        setFrame(name, QRectF(10, 0, 150, 44));
        auto* count = new platform::Label(cell->contentView());
        count->setObjectName(QStringLiteral("countLabel"));
        setFrame(count, QRectF(200, 0, 100, 44));
    }
    // Row 3, for example, gets a name text containing 3 and the count "30".
    cell->findChild<platform::Label*>(QStringLiteral("nameLabel"))->setText(QStringLiteral("房间 %1").arg(path.row));
    cell->findChild<platform::Label*>(QStringLiteral("countLabel"))->setText(QString::number(path.row * 10));
    return cell;
}

void SampleFormScreen::didSelectRowAtIndexPath(platform::TableView*, const platform::IndexPath& path)
{
    // Appended in tap order, with repeats kept.
    selectedRows << path.row;
}

void SampleDetailScreen::viewDidLoad()
{
    ViewController::viewDidLoad();
    platform::setBackgroundColor(view(), Qt::white);
    auto* label = new platform::Label(QStringLiteral("详情"), view());
    label->setObjectName(QStringLiteral("titleLabel"));
    setFrame(label, QRectF(20, 30, 200, 30));

    auto* back = new platform::Button(view());
    back->setObjectName(QStringLiteral("backButton"));
    back->setTitle(QStringLiteral("返回"));
    setFrame(back, QRectF(20, 70, 100, 40));
    // The name is recorded before the pop, and only when backTaps is set; outside a navigation
    // controller a tap only records.
    connect(back, &platform::Button::clicked, this, [this] {
        if (backTaps)
            backTaps->append(name);
        if (platform::NavigationController* navigation = navigationController())
            navigation->popViewController(true);
    });
}

} // namespace automationtest
