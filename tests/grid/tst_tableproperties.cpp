/*
 * Qt Test cases drive the table-properties editor and the action-list dialog against a small form
 * with a grid over an in-memory table of NAME, FLAG and NUM fields. Each case writes a layout
 * document, as a list of lines, into LayoutText and calls FormShow or shows the editor. It then
 * checks the controls and the rows of TblMemColumnsParams, and reads the lines written back
 * through LayoutFromEditor or GridToLayout. Dialogs that open modally are answered by onModal,
 * whose polling timer must be armed before the call that blocks in the dialog. The last two cases
 * reach the editor through the grid's context menu and check that applying rebuilds the grid and
 * menu while cancelling leaves the layout as it was.
 */
#include "grid/ColorBox.h"
#include "grid/FontSizeSpinBox.h"
#include "grid/GridContextMenu.h"
#include "grid/GridLayout.h"
#include "grid/TfrmEditTableProperties.h"
#include "grid/TfrmListActions.h"
#include "platform/core/MemTable.h"
#include "platform/widgets/DataGrid.h"
#include "platform/widgets/GridColor.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QTimer>
#include <QtTest>
#include <functional>

namespace {

// Every layout built here begins with this declaration line, and the writer emits it unchanged as
// its first line, so comparisons can use it directly.
const QString kDeclaration = QStringLiteral("<?xml version=\"1.0\" encoding=\"Windows-1251\" ?>");

// Acts on the next modal widget of type T once it is up; anything still open after a while is
// rejected so that a failing test cannot hang.
template <typename T> QTimer* onModal(std::function<void(T*)> act)
{
    // The timer and the elapsed clock live on the heap because the lambda outlives this call; the
    // caller then makes the blocking call, and the timer fires inside the dialog's own event loop.
    auto* timer = new QTimer;
    auto* elapsed = new QElapsedTimer;
    elapsed->start();
    // Every 5 ms the slot looks at the active modal widget; the timer is stopped and scheduled for
    // deletion before act runs, so act may block or close the dialog without being called a second
    // time.
    QObject::connect(timer, &QTimer::timeout, [timer, elapsed, act] {
        QWidget* modal = QApplication::activeModalWidget();
        // A modal of another type, or one not yet visible, is skipped and polled again on the next
        // tick.
        if (auto* w = qobject_cast<T*>(modal); w && w->isVisible()) {
            timer->stop();
            timer->deleteLater();
            delete elapsed;
            act(w);
        } else if (elapsed->elapsed() > 5000) {
            // After 5000 ms with no match the poller gives up; only a QDialog is rejected, so the
            // blocked test call returns and the failing comparison is reported instead of hanging.
            timer->stop();
            timer->deleteLater();
            delete elapsed;
            if (auto* d = qobject_cast<QDialog*>(modal))
                d->reject();
        }
    });
    // A caller that knows no dialog will open may delete the returned timer, which stops the
    // polling before it can act on a later dialog.
    timer->start(5);
    return timer;
}

// A window with a grid over an in-memory table and some actions, as a form holds them.
struct Form
{
    Form()
    {
        // Field order NAME, FLAG, NUM is what the editor's pick list reports in
        // tableSetupRebuildsTheGrid; NAME is a string field of size 40.
        table.addField(QStringLiteral("NAME"), FieldType::String, 40);
        table.addField(QStringLiteral("FLAG"), FieldType::Boolean);
        table.addField(QStringLiteral("NUM"), FieldType::Integer);
        grid = new DataGrid(&window);
        // This object name becomes the root element name of every layout document, matching the
        // DBGridStudents root built by layout().
        grid->setObjectName(QStringLiteral("DBGridStudents"));
        // Tahoma at 8 points is the grid font the editor reads; it is not among the editor's font
        // names, so it comes back as Times New Roman after applying.
        QFont font(QStringLiteral("Tahoma"));
        font.setPointSize(8);
        grid->setFont(font);
        grid->setMemTable(&table);
        menu = new QMenu(&window);
        // ActAddPay and ActAddPay1 share a caption and one name is a prefix of the other, so the
        // action list must match whole names; with ActPrint below these are the four names the
        // list reports.
        const QList<QPair<QString, QString>> actions = {{"ActAddPay", "Добавить оплату"},
                                                        {"ActAddPay1", "Добавить оплату"},
                                                        {"ActDelPay", "Удалить оплату"}};
        for (const auto& a : actions) {
            // Each action is only parented to the window, never added to a widget; ownership alone
            // makes it visible to the action list.
            auto* action = new QAction(a.second, &window);
            action->setObjectName(a.first);
        }
        // Entries of a menu and an editor's own actions are not the window's.
        menu->addAction(QStringLiteral("Пункт меню"))->setObjectName(QStringLiteral("ActMenu"));
        auto* edit = new QLineEdit(&window);
        edit->setClearButtonEnabled(true);
        // ActPrint sits one level down under this plain object and the list still finds it, so the
        // search reaches past the window's direct children.
        auto* holder = new QObject(&window);
        holder->setObjectName(QStringLiteral("ActionList1"));
        auto* print = new QAction(QStringLiteral("Печать списка"), holder);
        print->setObjectName(QStringLiteral("ActPrint"));
    }

    // The window owns the grid, the menu and every action made in the constructor, so they all go
    // when the Form does.
    QWidget window;
    MemTable table;
    DataGrid* grid;
    QMenu* menu;
};

// With two one-line columns this yields 9 lines: declaration, root, then open tag, body and close
// tag twice, then the closing root tag.
QStringList layout(const QString& rootAttributes, const QStringList& columns)
{
    // An empty rootAttributes still leaves a space before the closing bracket; the cases that pass
    // an empty string rely on the reader accepting that.
    QStringList lines{kDeclaration, QStringLiteral("<DBGridStudents ") + rootAttributes + u'>'};
    for (int i = 0; i < columns.size(); ++i) {
        lines << QStringLiteral("  <Column_%1>").arg(i);
        // SkipEmptyParts drops blank lines, so a trailing newline in a column text adds nothing.
        for (const QString& line : columns[i].split(u'\n', Qt::SkipEmptyParts))
            lines << QStringLiteral("    ") + line;
        lines << QStringLiteral("  </Column_%1>").arg(i);
    }
    lines << QStringLiteral("</DBGridStudents>");
    return lines;
}

// Collects one field over every record in row order, giving a list that compares directly with
// QVariantList literals; a null cell stays an invalid QVariant.
QVariantList column(const MemTable& t, const QString& field)
{
    QVariantList values;
    for (int r = 0; r < t.recordCount(); ++r)
        values << t.value(r, t.fieldIndex(field));
    return values;
}

// Gives a column with only field name, font size, font colour and font name, so everything else
// about the column falls back to the reader's defaults.
QString fullColumn(const QString& field, int size, int color, const QString& font)
{
    return QStringLiteral("<Наименование_поля>%1</Наименование_поля>\n"
                          "<Размер_шрифта>%2</Размер_шрифта>\n"
                          "<Цвет_шрифта>%3</Цвет_шрифта>\n"
                          "<Шрифт>%4</Шрифт>")
        .arg(field)
        .arg(size)
        .arg(color)
        .arg(font);
}

} // namespace

// Each slot builds its own Form and editor on the stack, so no state passes between cases.
class TestTableProperties : public QObject
{
    Q_OBJECT

  private slots:
    // Reads a layout mixing valid, missing, empty and malformed entries and checks what each
    // becomes, then reads a second, bare document to check that nothing is kept from the first.
    void showFillsControlsAndRows()
    {
        Form f;
        TfrmEditTableProperties editor;
        QCOMPARE(editor.objectName(), QStringLiteral("frmEditTableProperties"));
        QCOMPARE(editor.windowTitle(), QStringLiteral("Редактор свойств таблицы"));
        // TargetGrid and LayoutText are both set before FormShow, which reads them.
        editor.TargetGrid = f.grid;
        editor.LayoutText = layout(
            QStringLiteral("ДвойнаяВысотаСтроки=\"1\" РазмерШрифта=\"5\" Шрифт=\"No&#32;Such\" "
                           "Цвет_шрифта=\"255\" Цвет_нечетных_строк=\"white\""),
            {QStringLiteral("<Видимость_колонки>1</Видимость_колонки>\n"
                            "<Наименование_поля>NAME</Наименование_поля>\n"
                            "<Заголовок>Фамилия</Заголовок>\n<Формат>0.00</Формат>\n"
                            "<Ширина>78</Ширина>\n<Только_для_чтения>0</Только_для_чтения>\n"
                            "<Цвет_шрифта>255</Цвет_шрифта>\n<Шрифт>Tahoma</Шрифт>\n"
                            "<Размер_шрифта>8</Размер_шрифта>\n<Жирный_шрифт>0</Жирный_шрифт>\n"
                            "<Курсив_шрифт>0</Курсив_шрифт>\n"
                            "<Чекбоксы_в_колонке>1</Чекбоксы_в_колонке>\n"
                            "<Сумма_по_колонке>1</Сумма_по_колонке>\n"
                            "<Доп_Кнопки>\n  <ActAddPay/>\n  <ActDelPay/>\n</Доп_Кнопки>"),
             QStringLiteral("<Наименование_поля>NUM</Наименование_поля>"),
             QStringLiteral("<Видимость_колонки/>\n<Наименование_поля>FLAG</Наименование_поля>\n"
                            "<Заголовок/>\n<Ширина>wide</Ширина>\n<Доп_Кнопки/>")});
        // At the root, a font size of 5 shows as 7 in the box and in PrevFontSize. The missing
        // font "No Such" shows the combo's Times New Roman while PrevFontName keeps the name with
        // &#32; read as a space. The even-row colour, absent from the root, shows 12632256.
        editor.FormShow();
        const MemTable& t = *editor.TblMemColumnsParams;
        QVERIFY(editor.cbDoubleHeight->isChecked());
        QCOMPARE(editor.edtFontSize->text(), QStringLiteral("7"));
        QCOMPARE(editor.PrevFontSize, 7);
        QCOMPARE(editor.edtFontName->currentText(), QStringLiteral("Times New Roman"));
        QCOMPARE(editor.PrevFontName, QStringLiteral("No Such"));
        QCOMPARE(editor.boxFontColor->colorValue(), 255);
        QCOMPARE(editor.PrevFontColor, 255);
        QCOMPARE(editor.boxEvenRowColor->colorValue(), 12632256);
        QCOMPARE(editor.boxOddRowColor->colorValue(), 16777215);

        // There is one row per Column_i element in document order, and the last row read stays
        // current, index 2 here.
        QCOMPARE(t.recordCount(), 3);
        QCOMPARE(t.currentRow(), 2);
        QCOMPARE(column(t, "NUM_COLUMN"), QVariantList({1, 2, 3}));
        // A missing Заголовок and an empty Заголовок element both leave the caption null.
        QCOMPARE(column(t, "CAPTION_COLUMN"), QVariantList({"Фамилия", QVariant(), QVariant()}));
        QCOMPARE(column(t, "DISPLAY_FORMAT"), QVariantList({"0.00", QVariant(), QVariant()}));
        // Visibility defaults to true when the element is missing, but an empty Видимость_колонки
        // element reads as false.
        QCOMPARE(column(t, "VISIBLE_COLUMN"), QVariantList({true, true, false}));
        // Both a missing width and the non-numeric "wide" give 40.
        QCOMPARE(column(t, "WIDTH_COLUMN"), QVariantList({78, 40, 40}));
        QCOMPARE(column(t, "IS_READ_ONLY"), QVariantList({false, true, true}));
        // Rows without font elements get Times New Roman, colour 0, size 11, bold, italic and
        // read-only on; only the first row's explicit values override them.
        QCOMPARE(column(t, "NAME_FONT"),
                 QVariantList({"Tahoma", "Times New Roman", "Times New Roman"}));
        QCOMPARE(column(t, "COLOR_FONT"), QVariantList({255, 0, 0}));
        QCOMPARE(column(t, "SIZE_FONT"), QVariantList({8, 11, 11}));
        QCOMPARE(column(t, "FONT_IS_BOLD"), QVariantList({false, true, true}));
        QCOMPARE(column(t, "FONT_IS_ITALIC"), QVariantList({false, true, true}));
        // A string field never shows check boxes; a boolean one does.
        QCOMPARE(column(t, "CHECK_BOXES"), QVariantList({false, true, true}));
        QCOMPARE(column(t, "SUM_BY_COLUMN"), QVariantList({true, false, false}));
        // The count of edit buttons follows the number of names under Доп_Кнопки: two for the
        // first row and zero otherwise.
        QCOMPARE(column(t, "COUNT_EDIT_BUTTONS"), QVariantList({2, 0, 0}));
        // Names are stored comma-wrapped, as ",ActAddPay,ActDelPay,"; a missing Доп_Кнопки stays
        // null while an empty element gives a single comma.
        QCOMPARE(column(t, "ADDITIONAL_BUTTONS"),
                 QVariantList({",ActAddPay,ActDelPay,", QVariant(), ","}));

        // A second showing starts afresh.
        editor.LayoutText = {kDeclaration, QStringLiteral("<G/>")};
        // Rows from the earlier showing are dropped, and a root without РазмерШрифта or
        // ДвойнаяВысотаСтроки gives size 10 and double height off.
        editor.FormShow();
        QCOMPARE(t.recordCount(), 0);
        QCOMPARE(editor.edtFontSize->text(), QStringLiteral("10"));
        QVERIFY(!editor.cbDoubleHeight->isChecked());
    }

    // Checks the writer on an empty editor, then on rows appended directly into the parameter
    // table with most fields left unset.
    void editorWritesTheDocument()
    {
        Form f;
        TfrmEditTableProperties editor;
        editor.TargetGrid = f.grid;
        editor.LayoutText = {kDeclaration, QStringLiteral("<G/>")};
        editor.FormShow();
        QStringList lines;
        // LayoutFromEditor fills the given list; after the second call on the same list the root
        // is at index 1 again, so the list is refilled rather than appended to.
        editor.LayoutFromEditor(lines);
        // With no rows the root is self-closed and carries its attributes in a fixed order: the
        // column count 0 and the defaults loaded from the bare document, with spaces in the font
        // name written as &#32;.
        QCOMPARE(lines,
                 QStringList({kDeclaration,
                              QStringLiteral("<DBGridStudents ДвойнаяВысотаСтроки=\"0\" "
                                             "КоличествоКолонок=\"0\" РазмерШрифта=\"10\" "
                                             "Шрифт=\"Times&#32;New&#32;Roman\" Цвет_шрифта=\"0\" "
                                             "Цвет_четных_строк=\"12632256\" "
                                             "Цвет_нечетных_строк=\"16777215\"/>")}));

        // A row appended in the grid: unset flags "0", unset numbers and texts empty; long
        // texts cut to their field's width.
        MemTable& t = *editor.TblMemColumnsParams;
        // append, setValue and post form one edit cycle, and each post commits a new row at the
        // end.
        t.append();
        t.setValue(QStringLiteral("CAPTION_COLUMN"), QString(200, u'Ж'));
        // NUM_COLUMN 9 and COUNT_EDIT_BUTTONS 3 appear nowhere in the output below; the element is
        // still Column_0 because numbering follows row position.
        t.setValue(QStringLiteral("NUM_COLUMN"), 9);
        t.setValue(QStringLiteral("COUNT_EDIT_BUTTONS"), 3);
        t.post();
        t.append();
        t.setValue(QStringLiteral("ADDITIONAL_BUTTONS"), QStringLiteral("A,B"));
        t.post();
        t.append();
        t.setValue(QStringLiteral("ADDITIONAL_BUTTONS"), QStringLiteral(",A,,B,"));
        t.post();
        editor.LayoutFromEditor(lines);
        QVERIFY(lines[1].contains(QStringLiteral("КоличествоКолонок=\"3\"")));
        // The root is at index 1, so the first column spans indexes 2 to 17: opening tag, fourteen
        // elements and closing tag.
        const QStringList first = lines.mid(2, 16);
        // The 200-character caption is written as its first 150 characters, and the elements come
        // in the same order the reader accepts.
        QCOMPARE(
            first,
            QStringList({QStringLiteral("  <Column_0>"),
                         QStringLiteral("    <Видимость_колонки>0</Видимость_колонки>"),
                         QStringLiteral("    <Наименование_поля/>"),
                         QStringLiteral("    <Заголовок>") + QString(150, u'Ж') +
                             QStringLiteral("</Заголовок>"),
                         QStringLiteral("    <Формат/>"), QStringLiteral("    <Ширина/>"),
                         QStringLiteral("    <Только_для_чтения>0</Только_для_чтения>"),
                         QStringLiteral("    <Цвет_шрифта/>"), QStringLiteral("    <Шрифт/>"),
                         QStringLiteral("    <Размер_шрифта/>"),
                         QStringLiteral("    <Жирный_шрифт>0</Жирный_шрифт>"),
                         QStringLiteral("    <Курсив_шрифт>0</Курсив_шрифт>"),
                         QStringLiteral("    <Чекбоксы_в_колонке>0</Чекбоксы_в_колонке>"),
                         QStringLiteral("    <Сумма_по_колонке>0</Сумма_по_колонке>"),
                         QStringLiteral("    <Доп_Кнопки/>"), QStringLiteral("  </Column_0>")}));
        // "A,B" names only B; ",A,,B," stops at the empty item after A.
        const int second = int(lines.indexOf(QStringLiteral("  <Column_1>")));
        // Доп_Кнопки is the last of the fourteen elements, so its block starts fourteen lines
        // after the opening tag.
        QCOMPARE(lines.mid(second + 14, 3),
                 QStringList({QStringLiteral("    <Доп_Кнопки>"), QStringLiteral("      <B/>"),
                              QStringLiteral("    </Доп_Кнопки>")}));
        const int third = int(lines.indexOf(QStringLiteral("  <Column_2>")));
        QCOMPARE(lines.mid(third + 14, 3),
                 QStringList({QStringLiteral("    <Доп_Кнопки>"), QStringLiteral("      <A/>"),
                              QStringLiteral("    </Доп_Кнопки>")}));
        // LayoutText is not touched by the editor's writer.
        QCOMPARE(editor.LayoutText, QStringList({kDeclaration, QStringLiteral("<G/>")}));
    }

    // Each row names keystrokes, then the SIZE_FONT of the three rows right after them, then the
    // values once focus leaves the size box; rows start at 10, 10 and 12 under a general size of
    // 10.
    void fontSizeRealigns_data()
    {
        QTest::addColumn<QString>("action");
        QTest::addColumn<QVariantList>("sizes");
        QTest::addColumn<QVariantList>("afterLeaving");
        // One step takes the general size from 10 to 11, and the two rows that held 10 follow; the
        // row at 12 never matched and is untouched.
        QTest::newRow("one step up")
            << "up" << QVariantList{11, 11, 12} << QVariantList{11, 11, 12};
        // Three steps pass through 11 and 12, and at 12 the third row matches the general size, so
        // from then on all three rows move together to 13.
        QTest::newRow("three steps up")
            << "up up up" << QVariantList{13, 13, 13} << QVariantList{13, 13, 13};
        QTest::newRow("typing 14 over 10")
            << "type 14" << QVariantList{14, 14, 12} << QVariantList{14, 14, 12};
        // An emptied box counts as 7 and the rows follow it; typing 5 or 50 is taken as typed and
        // only corrected to 7 or 46 when focus leaves.
        QTest::newRow("clearing the text")
            << "type" << QVariantList{7, 7, 12} << QVariantList{7, 7, 12};
        QTest::newRow("typing 5, corrected on leaving")
            << "type 5" << QVariantList{5, 5, 12} << QVariantList{7, 7, 12};
        QTest::newRow("typing 50, corrected on leaving")
            << "type 50" << QVariantList{50, 50, 12} << QVariantList{46, 46, 12};
        // A letter is refused, so the box stays at the 7 left by clearing.
        QTest::newRow("letters are not taken")
            << "type x" << QVariantList{7, 7, 12} << QVariantList{7, 7, 12};
    }

    // The editor is shown for real and waited on until active, so key clicks and focus changes
    // reach the size box; the rows checked below show that showing loads LayoutText.
    void fontSizeRealigns()
    {
        QFETCH(QString, action);
        QFETCH(QVariantList, sizes);
        QFETCH(QVariantList, afterLeaving);
        Form f;
        TfrmEditTableProperties editor;
        editor.TargetGrid = f.grid;
        editor.LayoutText =
            layout(QStringLiteral("РазмерШрифта=\"10\""),
                   {fullColumn("NAME", 10, 0, "Arial"), fullColumn("NUM", 10, 0, "Arial"),
                    fullColumn("FLAG", 12, 0, "Arial")});
        editor.show();
        QVERIFY(QTest::qWaitForWindowActive(&editor));
        // Row 1 is made current so the case can check that editing sizes keeps both the current
        // row and the browse state.
        editor.TblMemColumnsParams->setCurrentRow(1);
        editor.edtFontSize->setFocus();
        QTRY_VERIFY(editor.edtFontSize->hasFocus());
        const QStringList words = action.split(u' ');
        if (words.first() == QLatin1String("up")) {
            // The loop counts every word, so "up up up" gives three presses.
            for (int i = 0; i < words.size(); ++i)
                QTest::keyClick(editor.edtFontSize, Qt::Key_Up);
        } else {
            // Selecting all and deleting empties the box before typing; words.value(1) is empty
            // for a plain "type", which leaves the box cleared.
            editor.edtFontSize->editor()->selectAll();
            QTest::keyClick(editor.edtFontSize, Qt::Key_Backspace);
            QTest::keyClicks(editor.edtFontSize, words.value(1));
        }
        const MemTable& t = *editor.TblMemColumnsParams;
        QCOMPARE(column(t, "SIZE_FONT"), sizes);
        QCOMPARE(t.currentRow(), 1);
        // Every size change is already posted, so the table is back in browse state while the box
        // still has focus.
        QCOMPARE(t.state(), MemTable::State::Browse);
        // Moving focus away is what clamps the value into 7 to 46 and rewrites the rows that
        // follow it.
        editor.cbDoubleHeight->setFocus();
        QTRY_VERIFY(editor.cbDoubleHeight->hasFocus());
        QCOMPARE(column(t, "SIZE_FONT"), afterLeaving);
        // PrevFontSize tracks the general size after correction, which in every data row equals
        // the first row's size.
        QCOMPARE(editor.PrevFontSize, afterLeaving.first().toInt());
        // The shown editor is rejected so its window closes before the next data row.
        editor.reject();
    }

    // Checks that changing the font name changes only rows whose name equals the previous general
    // name, even when that name could not be selected in the combo.
    void fontNameFollowsEvenWhenNotInstalled()
    {
        Form f;
        TfrmEditTableProperties editor;
        editor.TargetGrid = f.grid;
        editor.LayoutText =
            layout(QStringLiteral("Шрифт=\"Not&#32;Installed\""),
                   {fullColumn("NAME", 10, 0, "Not&#32;Installed"),
                    fullColumn("NUM", 10, 0, "Arial"), fullColumn("FLAG", 10, 0, "")});
        editor.FormShow();
        QCOMPARE(editor.edtFontName->currentText(), QStringLiteral("Times New Roman"));
        // The case needs DejaVu Sans among the combo's names and fails early if it is not there.
        const int dejavu = editor.edtFontName->findText(QStringLiteral("DejaVu Sans"));
        QVERIFY(dejavu >= 0);
        // Rows are compared with PrevFontName "Not Installed", not with the combo's shown Times
        // New Roman, so only row 0 changes; the Arial row and the null from the empty Шрифт stay.
        editor.edtFontName->setCurrentIndex(dejavu);
        QCOMPARE(column(*editor.TblMemColumnsParams, "NAME_FONT"),
                 QVariantList({"DejaVu Sans", "Arial", QVariant()}));
        QCOMPARE(editor.PrevFontName, QStringLiteral("DejaVu Sans"));
        // The title copies the general name into every row; the first row becomes current.
        editor.DBGridEh1->emitTitleClick(7);
        QCOMPARE(column(*editor.TblMemColumnsParams, "NAME_FONT"),
                 QVariantList({"DejaVu Sans", "DejaVu Sans", "DejaVu Sans"}));
        QCOMPARE(editor.TblMemColumnsParams->currentRow(), 0);
        editor.edtFontSize->setValue(20);
        // Title 9 does the same for the size, copying the box's 20 into every row.
        editor.DBGridEh1->emitTitleClick(9);
        QCOMPARE(column(*editor.TblMemColumnsParams, "SIZE_FONT"), QVariantList({20, 20, 20}));
    }

    void fontColourFollowsTheBox_data()
    {
        QTest::addColumn<bool>("accept");
        QTest::addColumn<Qt::MouseButton>("button");
        QTest::newRow("ok") << true << Qt::LeftButton;
        QTest::newRow("cancel") << false << Qt::LeftButton;
        // The right button is expected to open no dialog at all, so its accept flag plays no part.
        QTest::newRow("right button does nothing") << true << Qt::RightButton;
    }

    // Checks that accepting a colour in the font box changes rows holding the previous general
    // colour, and that cancelling or a right click changes nothing.
    void fontColourFollowsTheBox()
    {
        QFETCH(bool, accept);
        QFETCH(Qt::MouseButton, button);
        Form f;
        TfrmEditTableProperties editor;
        editor.TargetGrid = f.grid;
        editor.LayoutText =
            layout(QStringLiteral("Цвет_шрифта=\"0\""),
                   {fullColumn("NAME", 10, 0, "Arial"), fullColumn("NUM", 10, 255, "Arial"),
                    fullColumn("FLAG", 10, 0, "Arial")});
        editor.FormShow();
        // Only a left click opens the dialog; for the right click the poller is deleted so it
        // cannot answer a later dialog.
        const bool opens = button == Qt::LeftButton;
        bool shown = false;
        // QPointer follows the timer, which schedules its own deletion after acting.
        QPointer<QTimer> driver = onModal<QColorDialog>([&](QColorDialog* d) {
            shown = true;
            // The dialog opens on the current general colour, 0.
            QCOMPARE(d->currentColor(), QColor(0, 0, 0));
            d->setCurrentColor(QColor(0, 0, 255));
            if (accept)
                d->accept();
            else
                d->reject();
        });
        QTest::mouseClick(editor.boxFontColor, button);
        if (!opens)
            delete driver;
        QCOMPARE(shown, opens);
        // QColor(0, 0, 255) comes back as 0xFF0000, so colour values keep red in the low byte and
        // blue in the high byte.
        const int blue = 0xFF0000;
        const bool changed = opens && accept;
        // Rows 0 and 2 held the previous general colour 0 and follow it; row 1 held 255 and keeps
        // it.
        QCOMPARE(column(*editor.TblMemColumnsParams, "COLOR_FONT"),
                 changed ? QVariantList({blue, 255, blue}) : QVariantList({0, 255, 0}));
        QCOMPARE(editor.boxFontColor->colorValue(), changed ? blue : 0);
        QCOMPARE(editor.PrevFontColor, changed ? blue : 0);
        // The colour change leaves the current row at 2, where loading left it; only the title
        // click below moves it to 0.
        QCOMPARE(editor.TblMemColumnsParams->currentRow(), 2);

        // The colour title gives every row the general colour.
        editor.DBGridEh1->emitTitleClick(8);
        const int general = changed ? blue : 0;
        QCOMPARE(column(*editor.TblMemColumnsParams, "COLOR_FONT"),
                 QVariantList({general, general, general}));
        QCOMPARE(editor.TblMemColumnsParams->currentRow(), 0);
    }

    // Checks that the even-row colour box only changes the root attribute and never a column row.
    void rowColourBoxesChangeNoRow()
    {
        Form f;
        TfrmEditTableProperties editor;
        editor.TargetGrid = f.grid;
        editor.LayoutText = layout(QString(), {fullColumn("NAME", 10, 0, "Arial")});
        editor.FormShow();
        // The returned timer is not kept because this dialog always opens and the poller disposes
        // of itself after acting.
        onModal<QColorDialog>([](QColorDialog* d) {
            d->setCurrentColor(QColor(0, 255, 0));
            d->accept();
        });
        QTest::mouseClick(editor.boxEvenRowColor, Qt::LeftButton);
        // Green, QColor(0, 255, 0), packs to 0x00FF00, which the writer prints as 65280.
        QCOMPARE(editor.boxEvenRowColor->colorValue(), 0x00FF00);
        QCOMPARE(column(*editor.TblMemColumnsParams, "COLOR_FONT"), QVariantList({0}));
        QStringList lines;
        editor.LayoutFromEditor(lines);
        QVERIFY(lines[1].contains(QStringLiteral("Цвет_четных_строк=\"65280\"")));
    }

    // Checks which actions the list offers, and that a row is checked only when its whole name is
    // one of the comma-separated selection.
    void actionListChecksWholeNames()
    {
        Form f;
        TfrmListActions dialog;
        QCOMPARE(dialog.objectName(), QStringLiteral("frmListActions"));
        QCOMPARE(dialog.windowTitle(), QStringLiteral("Доступные действия"));
        dialog.ActionOwner = &f.window;
        dialog.SelectedActions = QStringLiteral(",ActAddPay1,ActGone,");
        dialog.FormShow();
        // The menu entry and the line edit's own action are left out, while ActPrint under a child
        // object is included.
        QCOMPARE(dialog.ActionNames,
                 QStringList({"ActAddPay", "ActAddPay1", "ActDelPay", "ActPrint"}));
        QStringList texts;
        QList<bool> checks;
        for (int i = 0; i < dialog.clbActList->count(); ++i) {
            texts << dialog.clbActList->item(i)->text();
            checks << dialog.isItemChecked(i);
        }
        QCOMPARE(texts, QStringList({"Добавить оплату", "Добавить оплату", "Удалить оплату",
                                     "Печать списка"}));
        // ActAddPay stays unchecked though it is a prefix of ActAddPay1, and the absent ActGone
        // checks nothing.
        QCOMPARE(checks, QList<bool>({false, true, false, false}));
        // A lone comma and an empty string both select nothing, and each FormShow clears the
        // checks from the previous showing.
        for (const QString& none : {QStringLiteral(","), QString()}) {
            dialog.SelectedActions = none;
            dialog.FormShow();
            for (int i = 0; i < dialog.clbActList->count(); ++i)
                QVERIFY(!dialog.isItemChecked(i));
        }
    }

    void additionalButtonsChosenInTheList_data()
    {
        QTest::addColumn<QString>("how");
        QTest::addColumn<QVariant>("buttons");
        QTest::addColumn<QVariant>("count");
        // 5 is the count written before the list opens, so it survives only when the list is
        // dismissed by Escape or Cancel.
        QTest::newRow("apply") << "apply" << QVariant(",ActAddPay1,ActDelPay,") << QVariant(2);
        QTest::newRow("none chosen") << "none" << QVariant(",") << QVariant(0);
        QTest::newRow("escape") << "escape" << QVariant(",ActDelPay,ActGone,") << QVariant(5);
        QTest::newRow("cancel button")
            << "cancel" << QVariant(",ActDelPay,ActGone,") << QVariant(5);
    }

    // Opens the action list from the additional-buttons edit button of the current row and checks
    // how its result is written back to that row.
    void additionalButtonsChosenInTheList()
    {
        QFETCH(QString, how);
        QFETCH(QVariant, buttons);
        QFETCH(QVariant, count);
        Form f;
        TfrmListActions dialog;
        dialog.ActionOwner = &f.window;
        TfrmEditTableProperties editor;
        // The editor uses this list dialog, whose ActionOwner is already set to the window.
        editor.setListActions(&dialog);
        editor.TargetGrid = f.grid;
        editor.LayoutText =
            layout(QString(),
                   {QStringLiteral("<Наименование_поля>NAME</Наименование_поля>\n"
                                   "<Доп_Кнопки>\n  <ActDelPay/>\n  <ActGone/>\n</Доп_Кнопки>")});
        editor.FormShow();
        // COUNT_EDIT_BUTTONS is forced to 5, which the two stored names do not match, so the
        // results show whether the count is recomputed.
        editor.TblMemColumnsParams->setValue(QStringLiteral("COUNT_EDIT_BUTTONS"), 5);
        editor.TblMemColumnsParams->post();
        onModal<TfrmListActions>([how](TfrmListActions* d) {
            // Item 2 is ActDelPay from the layout and item 1 is ActAddPay1; ActGone has no item.
            QVERIFY(d->isItemChecked(2));
            QVERIFY(!d->isItemChecked(1));
            d->clbActList->item(1)->setCheckState(Qt::Checked);
            if (how == QLatin1String("none")) {
                for (int i = 0; i < d->clbActList->count(); ++i)
                    d->clbActList->item(i)->setCheckState(Qt::Unchecked);
            }
            if (how == QLatin1String("escape"))
                QTest::keyClick(d, Qt::Key_Escape);
            else if (how == QLatin1String("cancel"))
                d->btnCancel->click();
            else
                QTest::keyClick(d->clbActList, Qt::Key_Return);
        });
        // This call blocks in the list dialog until the poller closes it.
        editor.DBGridEh1Columns12EditButtons0Click();
        const MemTable& t = *editor.TblMemColumnsParams;
        // On accept the checked names are rebuilt comma-wrapped and the count is their number, so
        // the unlisted ActGone is dropped; a single comma means none.
        QCOMPARE(t.value(QStringLiteral("ADDITIONAL_BUTTONS")), buttons);
        QCOMPARE(t.value(QStringLiteral("COUNT_EDIT_BUTTONS")), count);
        if (how == QLatin1String("none")) {
            QStringList lines;
            editor.LayoutFromEditor(lines);
            QVERIFY(lines.contains(QStringLiteral("    <Доп_Кнопки/>")));
        }
    }

    // A grid set up by the layout service alone: "table setup" opens the editor given to the
    // grid's menu, else the one on the grid's form, else one it makes there once.
    void tableSetupReachesAnEditor_data()
    {
        QTest::addColumn<QString>("editor");
        QTest::newRow("none: made on the form") << "none";
        QTest::newRow("the form's own") << "form";
        QTest::newRow("the one given wins") << "given";
    }

    // Two passes through the menu's setup entry check that the same editor is reached each time,
    // which one it is, and that applying changes the grid.
    void tableSetupReachesAnEditor()
    {
        QFETCH(QString, editor);
        Form f;
        f.grid->addColumn(QStringLiteral("NAME"))->setTitleCaption(QStringLiteral("Фамилия"));
        f.grid->addColumn(QStringLiteral("NUM"))->setTitleCaption(QStringLiteral("Курс"));
        TfrmListActions dialog;
        TfrmEditTableProperties given;
        given.setListActions(&dialog);
        TfrmEditTableProperties* own = nullptr;
        // For "form" and "given" an editor is also made with the window as parent.
        if (editor != QLatin1String("none")) {
            own = new TfrmEditTableProperties(&f.window);
            own->setListActions(&dialog);
        }
        GridLayout::setup(*f.grid, f.menu, {});
        if (editor == QLatin1String("given"))
            GridContextMenu::of(*f.grid)->setEditor(&given);
        // The setup entry is the third from last of the menu that setup builds.
        QAction* setup = f.menu->actions().at(f.menu->actions().size() - 3);
        QCOMPARE(setup->text(), QStringLiteral("Настройка таблицы"));

        QList<TfrmEditTableProperties*> shown;
        for (int pass = 0; pass < 2; ++pass) {
            // The poller is armed again on each pass because it disposes of itself after acting
            // once.
            onModal<TfrmEditTableProperties>([&](TfrmEditTableProperties* e) {
                shown << e;
                QCOMPARE(e->TblMemColumnsParams->recordCount(), 2);
                e->TblMemColumnsParams->first();
                // The first pass hides the first column and the second shows it again, so each
                // pass leaves a visible mark on the grid.
                e->TblMemColumnsParams->setValue(QStringLiteral("VISIBLE_COLUMN"), pass == 1);
                e->btnApply->click();
            });
            // Triggering blocks until the poller applies, after which the grid reflects the edited
            // row.
            setup->trigger();
            QCOMPARE(f.grid->column(0)->isVisible(), pass == 1);
            // The menu is built again from the new layout.
            setup = f.menu->actions().at(f.menu->actions().size() - 3);
        }
        QCOMPARE(shown.size(), 2);
        // Both passes reach one editor, so an editor made on the form is reused rather than made
        // again.
        QCOMPARE(shown[0], shown[1]);
        const QList<TfrmEditTableProperties*> onForm =
            f.window.findChildren<TfrmEditTableProperties*>();
        if (editor == QLatin1String("given")) {
            QCOMPARE(shown[0], &given);
        } else {
            // Exactly one editor sits on the form: the own one when made, else the one setup
            // created.
            QCOMPARE(onForm.size(), 1);
            QCOMPARE(shown[0], onForm.first());
            if (own)
                QCOMPARE(shown[0], own);
        }
        // Additional buttons offer the actions of the menu's form.
        QCOMPARE(dialog.ActionOwner.data(), &f.window);
    }

    void tableSetupRebuildsTheGrid_data()
    {
        QTest::addColumn<bool>("apply");
        QTest::newRow("apply") << true;
        QTest::newRow("cancel") << false;
    }

    // Checks that SetupGrid wires the menu entry to this editor, that applying rebuilds the grid's
    // columns, fonts and menu from the edited layout, and that cancelling leaves the grid's layout
    // unchanged.
    void tableSetupRebuildsTheGrid()
    {
        QFETCH(bool, apply);
        Form f;
        GridColumn* c = f.grid->addColumn(QStringLiteral("NAME"));
        c->setTitleCaption(QStringLiteral("Фамилия"));
        c->setWidth(78);
        f.grid->addColumn(QStringLiteral("NUM"))->setTitleCaption(QStringLiteral("Курс"));
        TfrmListActions dialog;
        TfrmEditTableProperties editor;
        editor.setListActions(&dialog);
        editor.SetupGrid(f.menu, nullptr, f.grid);
        QStringList before;
        // The grid's layout is captured before editing so the cancel case can compare it line for
        // line.
        editor.GridToLayout(f.grid, &before);

        QStringList pickList;
        onModal<TfrmEditTableProperties>([&](TfrmEditTableProperties* e) {
            // The third editor column's pick list offers the table's field names in field order.
            pickList = e->DBGridEh1->column(2)->pickList();
            MemTable* t = e->TblMemColumnsParams;
            QCOMPARE(t->recordCount(), 2);
            t->first();
            t->setValue(QStringLiteral("VISIBLE_COLUMN"), false);
            t->setValue(QStringLiteral("CAPTION_COLUMN"), QStringLiteral("Фамилия|студента"));
            // Left in editing state: OK posts it.
            if (apply)
                e->btnApply->click();
            else
                e->btnCancel->click();
        });
        QAction* setup = nullptr;
        // The entry is found by its text rather than by position.
        for (QAction* a : f.menu->actions()) {
            if (a->text() == QStringLiteral("Настройка таблицы"))
                setup = a;
        }
        QVERIFY(setup);
        setup->trigger();
        QCOMPARE(pickList, QStringList({"NAME", "FLAG", "NUM"}));
        QCOMPARE(dialog.ActionOwner.data(), &f.window);
        QStringList after;
        editor.GridToLayout(f.grid, &after);
        if (!apply) {
            QCOMPARE(after, before);
            return;
        }
        // Only the two columns added above, NAME and NUM, exist, and applying keeps that count.
        QCOMPARE(f.grid->columnCount(), 2);
        QVERIFY(!f.grid->column(0)->isVisible());
        QCOMPARE(f.grid->column(0)->titleCaption(), QStringLiteral("Фамилия|студента"));
        // The width 78 set before editing survives the rebuild.
        QCOMPARE(f.grid->column(0)->width(), 78);
        // The first menu entry takes the caption part after the bar, "студента".
        QCOMPARE(f.menu->actions().first()->text(), QStringLiteral("студента"));
        // A font the list does not have comes back as the list's "Times New Roman".
        QCOMPARE(f.grid->font().family(), QStringLiteral("Times New Roman"));
        // The even-row colour written back after applying reads as 13488336 through GridColor.
        QCOMPARE(GridColor::toValue(f.grid->evenRowColor()), 13488336);
    }
};

// QTEST_MAIN creates the QApplication that the widgets and modal dialogs need and runs every
// private slot; the moc include supplies the Q_OBJECT code for this class.
QTEST_MAIN(TestTableProperties)
#include "tst_tableproperties.moc"
