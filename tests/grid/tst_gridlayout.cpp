/*
 * Tests the saving and restoring of a DataGrid's layout as a list of XML lines.
 * TfrmEditTableProperties::GridToLayout writes a grid, ApplyLayout reads a list back onto its
 * TargetGrid, and GridLayout::apply, toLines and setupFromStoredText do the same with no editor
 * window. Form gives every test a window with a six-field, three-row MemTable, a Tahoma 8 grid, a
 * menu and two named actions; document() builds layouts from column snippets. The tests also cover
 * GetDelimitedItem, GridColor conversion, the clamping of out-of-range values, the indicator menu
 * that SetupGrid builds, auto-fit widths and sorting on a title click over a MemTable and over a
 * database dataset.
 */
#include "TestDb.h"
#include "grid/GridLayout.h"
#include "grid/TfrmEditTableProperties.h"
#include "grid/Utils.h"
#include "platform/core/DataSource.h"
#include "platform/core/Database.h"
#include "platform/core/Dataset.h"
#include "platform/core/MemTable.h"
#include "platform/core/Transaction.h"
#include "platform/widgets/DataGrid.h"
#include "platform/widgets/GridColor.h"

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QtTest>

namespace {

// Every written layout starts with this line, and comparisons expect it exactly.
const QString kDeclaration = QStringLiteral("<?xml version=\"1.0\" encoding=\"Windows-1251\" ?>");

QFont font(const QString& family, int size)
{
    QFont f(family);
    f.setPointSize(size);
    return f;
}

// A window holding a grid over an in-memory table, its menu and two actions.
struct Form
{
    // Three rows get NUM 3, 2, 1 and NAME n0, n1, n2, so sorting on NUM reverses their order. The
    // grid's object name becomes the root element name and each action's object name becomes a
    // button element name.
    Form()
    {
        window.setObjectName(QStringLiteral("TfrmTest"));
        table.addField(QStringLiteral("NUM"), FieldType::Integer);
        table.addField(QStringLiteral("NAME"), FieldType::String, 30);
        table.addField(QStringLiteral("FLAG"), FieldType::Boolean);
        table.addField(QStringLiteral("AMOUNT"), FieldType::Float);
        table.addField(QStringLiteral("SHORT"), FieldType::SmallInt);
        table.addField(QStringLiteral("TITLE"), FieldType::String, 10);
        for (int i = 0; i < 3; ++i) {
            table.append();
            table.setValue(QStringLiteral("NUM"), 3 - i);
            table.setValue(QStringLiteral("NAME"), QStringLiteral("n%1").arg(i));
        }
        table.post();
        // Grid, menu and actions are children of window, which deletes them with itself.
        grid = new DataGrid(&window);
        grid->setObjectName(QStringLiteral("DBGridStudents"));
        grid->setFont(font(QStringLiteral("Tahoma"), 8));
        grid->setMemTable(&table);
        menu = new QMenu(&window);
        add = new QAction(QIcon(), QStringLiteral("Добавить"), &window);
        add->setObjectName(QStringLiteral("ActAddPay"));
        // The icon lets an edit button read back from a layout get a glyph from its action.
        QPixmap red(16, 16);
        red.fill(Qt::red);
        add->setIcon(QIcon(red));
        edit = new QAction(QStringLiteral("Изменить"), &window);
        edit->setObjectName(QStringLiteral("ActEditPay"));
    }

    QWidget window;
    MemTable table;
    DataGrid* grid;
    QMenu* menu;
    QAction* add;
    QAction* edit;
};

// The root may carry attributes after its name; the closing tag takes only the first word. Each
// column text is split on newlines, with empty parts dropped, and indented four spaces inside
// Column_i. document("G Шрифт=\"Arial\"", {"<A/>"}) gives the declaration, <G Шрифт="Arial">, "
// <Column_0>", "    <A/>", "  </Column_0>" and "</G>".
QStringList document(const QString& root, const QStringList& columns)
{
    QStringList lines{kDeclaration, u'<' + root + u'>'};
    for (int i = 0; i < columns.size(); ++i) {
        lines << QStringLiteral("  <Column_%1>").arg(i);
        for (const QString& line : columns[i].split(u'\n', Qt::SkipEmptyParts))
            lines << QStringLiteral("    ") + line;
        lines << QStringLiteral("  </Column_%1>").arg(i);
    }
    lines << QStringLiteral("</") + root.section(u' ', 0, 0) + u'>';
    return lines;
}

} // namespace

class TestGridLayout : public QObject
{
    Q_OBJECT

  private slots:
    // Items count from 1, and the text before the first separator is item 1: ",A,B," gives "",
    // "A", "B" and "" for n = 1 to 4. n below 1 is taken as 1, items past the end are empty, and
    // an empty separator gives an empty item.
    void delimitedItem_data()
    {
        QTest::addColumn<int>("n");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("separator");
        QTest::addColumn<QString>("item");
        QTest::newRow("leading comma, item 1") << 1 << ",A,B,"
                                               << ","
                                               << "";
        QTest::newRow("item 2") << 2 << ",A,B,"
                                << ","
                                << "A";
        QTest::newRow("item 3") << 3 << ",A,B,"
                                << ","
                                << "B";
        QTest::newRow("item 4") << 4 << ",A,B,"
                                << ","
                                << "";
        QTest::newRow("past the end") << 9 << ",A,B,"
                                      << ","
                                      << "";
        QTest::newRow("no separator before") << 1 << "x,y"
                                             << ","
                                             << "x";
        QTest::newRow("last without separator") << 2 << "x,y"
                                                << ","
                                                << "y";
        QTest::newRow("n below 1 is the first") << -3 << "x,y"
                                                << ","
                                                << "x";
        QTest::newRow("long separator") << 2 << "a::b::c"
                                        << "::"
                                        << "b";
        QTest::newRow("empty text") << 2 << ""
                                    << ","
                                    << "";
        QTest::newRow("empty separator") << 2 << "abc"
                                         << ""
                                         << "";
    }

    void delimitedItem()
    {
        QFETCH(int, n);
        QFETCH(QString, text);
        QFETCH(QString, separator);
        QFETCH(QString, item);
        QCOMPARE(GetDelimitedItem(n, text, separator), item);
    }

    // Values hold red in the low byte, then green, then blue: 13488336 = 0xCDD0D0 gives red 0xD0 =
    // 208, green 0xD0 = 208 and blue 0xCD = 205.
    void colorValues_data()
    {
        QTest::addColumn<int>("value");
        QTest::addColumn<QColor>("color");
        QTest::newRow("white") << 16777215 << QColor(255, 255, 255);
        QTest::newRow("even rows") << 13488336 << QColor(208, 208, 205);
        QTest::newRow("red is the low byte") << 255 << QColor(255, 0, 0);
        QTest::newRow("blue is the third") << 0xFF0000 << QColor(0, 0, 255);
    }

    void colorValues()
    {
        QFETCH(int, value);
        QFETCH(QColor, color);
        // Both directions are checked, so each value makes a full round trip.
        QCOMPARE(GridColor::toColor(value), color);
        QCOMPARE(GridColor::toValue(color), value);
    }

    void systemColorIsAColour()
    {
        // clWindowText: a system colour index, read as the palette's text colour.
        QCOMPARE(GridColor::toColor(-16777208), QGuiApplication::palette().color(QPalette::Text));
    }

    // With no columns the root element closes itself in one line. GridToLayout also keeps the
    // lines in LayoutText and remembers the grid in TargetGrid for later calls.
    void gridWithoutColumns()
    {
        Form f;
        TfrmEditTableProperties editor;
        QStringList lines;
        editor.GridToLayout(f.grid, &lines);
        const QStringList expected = {
            kDeclaration,
            QStringLiteral("<DBGridStudents ДвойнаяВысотаСтроки=\"0\" КоличествоКолонок=\"0\" "
                           "РазмерШрифта=\"8\" Шрифт=\"Tahoma\" Цвет_шрифта=\"0\" "
                           "Цвет_четных_строк=\"13488336\" Цвет_нечетных_строк=\"16777215\"/>")};
        QCOMPARE(lines, expected);
        QCOMPARE(editor.LayoutText, expected);
        QCOMPARE(editor.TargetGrid.data(), f.grid);

        // It reads back as a grid without columns.
        f.grid->addColumn(QStringLiteral("NUM"));
        f.grid->setFont(font(QStringLiteral("Arial"), 12));
        editor.ApplyLayout(lines);
        QCOMPARE(f.grid->columnCount(), 0);
        QCOMPARE(f.grid->font().family(), QStringLiteral("Tahoma"));
        QCOMPARE(f.grid->font().pointSize(), 8);
    }

    // Row heights up to 4, negatives included, write double height 0; 5 and above write 1.
    void rowHeightWrittenAsDoubleHeight_data()
    {
        QTest::addColumn<int>("rowHeight");
        QTest::addColumn<QString>("flag");
        QTest::newRow("4") << 4 << "0";
        QTest::newRow("5") << 5 << "1";
        QTest::newRow("22") << 22 << "1";
        QTest::newRow("negative") << -1 << "0";
    }

    void rowHeightWrittenAsDoubleHeight()
    {
        QFETCH(int, rowHeight);
        QFETCH(QString, flag);
        Form f;
        f.grid->setRowHeight(rowHeight);
        TfrmEditTableProperties editor;
        QStringList lines;
        editor.GridToLayout(f.grid, &lines);
        // value(1) is the root line, or empty when it is missing, so a short list fails the check
        // instead of crashing.
        QVERIFY(lines.value(1).contains(QStringLiteral("ДвойнаяВысотаСтроки=\"%1\"").arg(flag)));
    }

    void designLayoutWrittenAndReadBack()
    {
        Form f;
        GridColumn* c = f.grid->addColumn(QStringLiteral("NAME"));
        c->setTitleCaption(QStringLiteral("Фамилия"));
        c->setWidth(78);
        c = f.grid->addColumn(QStringLiteral("AMOUNT"));
        c->setTitleCaption(QStringLiteral("Оплата|обучения"));
        c->setWidth(67);
        c->setVisible(false);
        c->setReadOnly(true);
        c->setDisplayFormat(QStringLiteral("0.00 (руб)"));
        QFont bold = font(QStringLiteral("Times New Roman"), 10);
        bold.setBold(true);
        c->setFont(bold);
        c->setFontColor(QColor(255, 0, 0));
        c->addFooter({QStringLiteral("AMOUNT")});
        GridEditButton b;
        b.action = f.add;
        c->addEditButton(b);
        // This button stays in the grid but is not written, so the layout lists only the two
        // buttons with actions.
        c->addEditButton(GridEditButton()); // no action: not written
        b.action = f.edit;
        c->addEditButton(b);

        TfrmEditTableProperties editor;
        QStringList lines;
        editor.GridToLayout(f.grid, &lines);
        // Element order is fixed. Spaces and brackets in values are written as character
        // references, red is 255, and the footer gives Сумма_по_колонке 1.
        const QStringList expected = document(
            QStringLiteral("DBGridStudents ДвойнаяВысотаСтроки=\"0\" КоличествоКолонок=\"2\" "
                           "РазмерШрифта=\"8\" Шрифт=\"Tahoma\" Цвет_шрифта=\"0\" "
                           "Цвет_четных_строк=\"13488336\" Цвет_нечетных_строк=\"16777215\""),
            {QStringLiteral("<Видимость_колонки>1</Видимость_колонки>\n"
                            "<Наименование_поля>NAME</Наименование_поля>\n"
                            "<Заголовок>Фамилия</Заголовок>\n"
                            "<Формат/>\n"
                            "<Ширина>78</Ширина>\n"
                            "<Только_для_чтения>0</Только_для_чтения>\n"
                            "<Цвет_шрифта>0</Цвет_шрифта>\n"
                            "<Шрифт>Tahoma</Шрифт>\n"
                            "<Размер_шрифта>8</Размер_шрифта>\n"
                            "<Жирный_шрифт>0</Жирный_шрифт>\n"
                            "<Курсив_шрифт>0</Курсив_шрифт>\n"
                            "<Чекбоксы_в_колонке>0</Чекбоксы_в_колонке>\n"
                            "<Сумма_по_колонке>0</Сумма_по_колонке>\n"
                            "<Доп_Кнопки/>"),
             QStringLiteral("<Видимость_колонки>0</Видимость_колонки>\n"
                            "<Наименование_поля>AMOUNT</Наименование_поля>\n"
                            "<Заголовок>Оплата|обучения</Заголовок>\n"
                            "<Формат>0.00&#32;&#40;руб&#41;</Формат>\n"
                            "<Ширина>67</Ширина>\n"
                            "<Только_для_чтения>1</Только_для_чтения>\n"
                            "<Цвет_шрифта>255</Цвет_шрифта>\n"
                            "<Шрифт>Times&#32;New&#32;Roman</Шрифт>\n"
                            "<Размер_шрифта>10</Размер_шрифта>\n"
                            "<Жирный_шрифт>1</Жирный_шрифт>\n"
                            "<Курсив_шрифт>0</Курсив_шрифт>\n"
                            "<Чекбоксы_в_колонке>0</Чекбоксы_в_колонке>\n"
                            "<Сумма_по_колонке>1</Сумма_по_колонке>\n"
                            "<Доп_Кнопки>\n"
                            "  <ActAddPay/>\n"
                            "  <ActEditPay/>\n"
                            "</Доп_Кнопки>")});
        QCOMPARE(lines, expected);

        // Read back, the grid writes the same document again.
        editor.ApplyLayout(lines);
        QStringList again;
        editor.GridToLayout(nullptr, &again);
        QCOMPARE(again, expected);
        QCOMPARE(f.grid->columnCount(), 2);
        const GridColumn* amount = f.grid->column(1);
        // Reading sets title buttons, always shows edit buttons, and takes each button's hint and
        // glyph from its action.
        QVERIFY(amount->titleButton());
        QVERIFY(amount->alwaysShowEditButton());
        QCOMPARE(amount->editButtons().size(), 2);
        QCOMPARE(amount->editButtons()[0].action.data(), f.add);
        QCOMPARE(amount->editButtons()[0].hint, QStringLiteral("Добавить"));
        QCOMPARE(amount->editButtons()[0].style, GridEditButton::Style::Glyph);
        QVERIFY(!amount->editButtons()[0].glyph.isNull());
        QCOMPARE(f.grid->titleFont().family(), QStringLiteral("Tahoma"));
        // Double height 0 reads back as row height 4.
        QCOMPARE(f.grid->rowHeight(), 4);
    }

    void blankAndMultiLineValues()
    {
        Form f;
        // A caption of only spaces is written as an empty element.
        f.grid->addColumn(QStringLiteral("NAME"))->setTitleCaption(QStringLiteral("   "));
        f.grid->addColumn(QStringLiteral("NUM"))->setTitleCaption(QStringLiteral("Номер\r\nп/п"));
        TfrmEditTableProperties editor;
        QStringList lines;
        editor.GridToLayout(f.grid, &lines);
        QVERIFY(lines.contains(QStringLiteral("    <Заголовок/>")));
        // The CR LF pair is written as &#10;&#13; and reads back as LF CR, "Номер\n\rп/п", as the
        // next check expects.
        QVERIFY(lines.contains(QStringLiteral("    <Заголовок>Номер&#10;&#13;п/п</Заголовок>")));
        editor.ApplyLayout(lines);
        // A blank caption comes back empty, not as the field name.
        QCOMPARE(f.grid->column(0)->titleCaption(), QString());
        QCOMPARE(f.grid->column(1)->titleCaption(), QStringLiteral("Номер\n\rп/п"));
    }

    // A boolean element that is missing reads as on; one that is present but empty reads as off.
    // Check boxes come only with a Boolean field and a sum only with a Float one, and the field
    // name must match case exactly. Element tags match in any case and the first of two wins (120,
    // not 7). Values that do not convert fall back to width 40 and size 11, while "да" and "true"
    // read as off. An empty font name keeps the grid's Arial, otherwise the column font is Times
    // New Roman.
    void columnElementsRead_data()
    {
        QTest::addColumn<QString>("column");
        QTest::addColumn<bool>("visible");
        QTest::addColumn<bool>("readOnly");
        QTest::addColumn<bool>("bold");
        QTest::addColumn<bool>("italic");
        QTest::addColumn<bool>("checkboxes");
        QTest::addColumn<bool>("sum");
        QTest::addColumn<int>("width");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QString>("fontName");
        QTest::addColumn<int>("fontSize");

        QTest::newRow("missing elements switch on")
            << "<Наименование_поля>NUM</Наименование_поля>" << true << true << true << true << true
            << true << 40 << "NUM"
            << "Times New Roman" << 11;
        QTest::newRow("present but empty switch off")
            << "<Видимость_колонки/>\n<Наименование_поля>NUM</Наименование_поля>\n"
               "<Только_для_чтения/>\n<Жирный_шрифт/>\n<Курсив_шрифт/>\n"
               "<Чекбоксы_в_колонке/>\n<Сумма_по_колонке/>"
            << false << false << false << false << false << false << 40 << "NUM"
            << "Times New Roman" << 11;
        QTest::newRow("boolean field gets check boxes, no sum")
            << "<Наименование_поля>FLAG</Наименование_поля>" << true << true << true << true << true
            << false << 40 << "FLAG"
            << "Times New Roman" << 11;
        QTest::newRow("float field gets a sum, no check boxes")
            << "<Наименование_поля>AMOUNT</Наименование_поля>" << true << true << true << true
            << false << true << 40 << "AMOUNT"
            << "Times New Roman" << 11;
        QTest::newRow("small integer gets neither")
            << "<Наименование_поля>SHORT</Наименование_поля>" << true << true << true << true
            << false << false << 40 << "SHORT"
            << "Times New Roman" << 11;
        QTest::newRow("field names match with their letter case")
            << "<Наименование_поля>num</Наименование_поля>" << true << true << true << true << false
            << false << 40 << "num"
            << "Times New Roman" << 11;
        QTest::newRow("unknown field still a column")
            << "<Наименование_поля>NO_SUCH</Наименование_поля>\n<Заголовок>Нет</Заголовок>" << true
            << true << true << true << false << false << 40 << "Нет"
            << "Times New Roman" << 11;
        QTest::newRow("tags in any letter case and order")
            << "<ширина>120</ширина>\n<НАИМЕНОВАНИЕ_ПОЛЯ>NAME</НАИМЕНОВАНИЕ_ПОЛЯ>\n"
               "<шрифт>Tahoma</шрифт>\n<Ширина>7</Ширина>\n<Размер_шрифта>9</Размер_шрифта>"
            << true << true << true << true << false << false << 120 << "NAME"
            << "Tahoma" << 9;
        QTest::newRow("values that do not convert take defaults")
            << "<Наименование_поля>NAME</Наименование_поля>\n<Ширина>широко</Ширина>\n"
               "<Размер_шрифта>1 2</Размер_шрифта>\n<Видимость_колонки>да</Видимость_колонки>\n"
               "<Жирный_шрифт>true</Жирный_шрифт>"
            << false << true << false << true << false << false << 40 << "NAME"
            << "Times New Roman" << 11;
        QTest::newRow("empty font name keeps the grid's")
            << "<Наименование_поля>NAME</Наименование_поля>\n<Шрифт/>" << true << true << true
            << true << false << false << 40 << "NAME"
            << "Arial" << 11;
    }

    void columnElementsRead()
    {
        QFETCH(QString, column);
        QFETCH(bool, visible);
        QFETCH(bool, readOnly);
        QFETCH(bool, bold);
        QFETCH(bool, italic);
        QFETCH(bool, checkboxes);
        QFETCH(bool, sum);
        QFETCH(int, width);
        QFETCH(QString, caption);
        QFETCH(QString, fontName);
        QFETCH(int, fontSize);
        Form f;
        TfrmEditTableProperties editor;
        editor.TargetGrid = f.grid;
        // The grid font is Arial, for the row whose empty Шрифт keeps it.
        editor.ApplyLayout(document(QStringLiteral("G Шрифт=\"Arial\""), {column}));
        QCOMPARE(f.grid->columnCount(), 1);
        const GridColumn* c = f.grid->column(0);
        QCOMPARE(c->isVisible(), visible);
        QCOMPARE(c->isReadOnly(), readOnly);
        QCOMPARE(c->font().bold(), bold);
        QCOMPARE(c->font().italic(), italic);
        QCOMPARE(c->checkboxes(), checkboxes);
        // A vertical title comes with check boxes and only with them.
        QCOMPARE(c->titleVertical(), checkboxes);
        // A sum shows as at least one footer on the column.
        QCOMPARE(!c->footers().isEmpty(), sum);
        QCOMPARE(c->width(), width);
        QCOMPARE(c->titleCaption(), caption);
        QCOMPARE(c->font().family(), fontName);
        QCOMPARE(c->font().pointSize(), fontSize);
    }

    // With no attributes the grid gets size 10, Times New Roman, colour 0, even rows 13488336 and
    // odd rows 16777215, with row height 4. Double height gives font size + 12: size 12 gives 24
    // and size 9 gives 21. Attribute names match in any case, and values that do not convert take
    // the defaults.
    void gridAttributesRead_data()
    {
        QTest::addColumn<QString>("root");
        QTest::addColumn<int>("size");
        QTest::addColumn<QString>("family");
        QTest::addColumn<int>("color");
        QTest::addColumn<int>("even");
        QTest::addColumn<int>("odd");
        QTest::addColumn<int>("rowHeight");
        QTest::newRow("all given")
            << "G ДвойнаяВысотаСтроки=\"1\" РазмерШрифта=\"12\" Шрифт=\"Tahoma\" "
               "Цвет_шрифта=\"255\" Цвет_четных_строк=\"65280\" Цвет_нечетных_строк=\"0\""
            << 12 << "Tahoma" << 255 << 65280 << 0 << 24;
        QTest::newRow("none given")
            << "G" << 10 << "Times New Roman" << 0 << 13488336 << 16777215 << 4;
        QTest::newRow("attribute names in any case")
            << "G двойнаявысотастроки=\"1\" размершрифта=\"9\"" << 9 << "Times New Roman" << 0
            << 13488336 << 16777215 << 21;
        QTest::newRow("not converting")
            << "G ДвойнаяВысотаСтроки=\"да\" РазмерШрифта=\"крупный\" Цвет_шрифта=\"red\"" << 10
            << "Times New Roman" << 0 << 13488336 << 16777215 << 4;
    }

    void gridAttributesRead()
    {
        QFETCH(QString, root);
        QFETCH(int, size);
        QFETCH(QString, family);
        QFETCH(int, color);
        QFETCH(int, even);
        QFETCH(int, odd);
        QFETCH(int, rowHeight);
        Form f;
        f.grid->addColumn(QStringLiteral("NUM"));
        TfrmEditTableProperties editor;
        editor.TargetGrid = f.grid;
        // The count attribute is not consulted: two column elements give two columns.
        QStringList lines =
            document(root + QStringLiteral(" КоличествоКолонок=\"5\""),
                     {QStringLiteral("<Наименование_поля>NUM</Наименование_поля>"),
                      QStringLiteral("<Наименование_поля>NAME</Наименование_поля>")});
        // The design column NUM set on the grid beforehand is replaced by the document's two.
        editor.ApplyLayout(lines);
        QCOMPARE(f.grid->columnCount(), 2);
        QCOMPARE(f.grid->font().pointSize(), size);
        QCOMPARE(f.grid->font().family(), family);
        QCOMPARE(GridColor::toValue(f.grid->fontColor()), color);
        QCOMPARE(GridColor::toValue(f.grid->evenRowColor()), even);
        QCOMPARE(GridColor::toValue(f.grid->oddRowColor()), odd);
        QCOMPARE(f.grid->rowHeight(), rowHeight);
        // The title font follows the grid font's size.
        QCOMPARE(f.grid->titleFont().pointSize(), size);
    }

    // A stored document may hold anything; the grid gets what it can show and the document
    // itself is not rewritten by reading it.
    void hostileValuesBounded_data()
    {
        QTest::addColumn<QString>("root");
        QTest::addColumn<QString>("column");
        QTest::addColumn<int>("size");
        QTest::addColumn<int>("rowHeight");
        QTest::addColumn<int>("color");
        QTest::addColumn<int>("columnSize");
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("columnColor");
        QTest::newRow("largest integers, double height")
            << "G ДвойнаяВысотаСтроки=\"1\" РазмерШрифта=\"2147483647\" Цвет_шрифта=\"2147483647\""
            << "<Ширина>2147483647</Ширина>\n<Размер_шрифта>2147483647</Размер_шрифта>\n"
               "<Цвет_шрифта>2147483647</Цвет_шрифта>"
            << 72 << 84 << 0xFFFFFF << 72 << 2000 << 0xFFFFFF;
        QTest::newRow("just above the bounds")
            << "G РазмерШрифта=\"73\""
            << "<Ширина>2001</Ширина>\n<Размер_шрифта>73</Размер_шрифта>\n"
               "<Цвет_шрифта>16777216</Цвет_шрифта>"
            << 72 << 4 << 0 << 72 << 2000 << 0;
        QTest::newRow("on the bounds") << "G РазмерШрифта=\"72\" Цвет_шрифта=\"16777215\""
                                       << "<Ширина>2000</Ширина>\n<Размер_шрифта>1</Размер_шрифта>"
                                       << 72 << 4 << 0xFFFFFF << 1 << 2000 << 0;
        QTest::newRow("negative width and size")
            << "G ДвойнаяВысотаСтроки=\"1\" РазмерШрифта=\"-12\""
            << "<Ширина>-40</Ширина>\n<Размер_шрифта>-2147483648</Размер_шрифта>" << 8 << 20 << 0
            << 8 << 10 << 0;
        QTest::newRow("zero width") << "G"
                                    << "<Ширина>0</Ширина>" << 10 << 4 << 0 << 11 << 10 << 0;
        QTest::newRow("too large to convert takes defaults")
            << "G РазмерШрифта=\"99999999999\""
            << "<Ширина>99999999999</Ширина>\n<Размер_шрифта>99999999999</Размер_шрифта>" << 10 << 4
            << 0 << 11 << 40 << 0;
        QTest::newRow("colour bits above 24 dropped")
            << "G Цвет_шрифта=\"2130771712\""
            << "<Цвет_шрифта>2130771712</Цвет_шрифта>" << 10 << 4 << 0xFF00 << 11 << 40 << 0xFF00;
    }

    void hostileValuesBounded()
    {
        QFETCH(QString, root);
        QFETCH(QString, column);
        QFETCH(int, size);
        QFETCH(int, rowHeight);
        QFETCH(int, color);
        QFETCH(int, columnSize);
        QFETCH(int, width);
        QFETCH(int, columnColor);
        Form f;
        const QStringList lines = document(
            root, {QStringLiteral("<Наименование_поля>NAME</Наименование_поля>\n") + column});
        // A copy is made first, so the next comparison shows apply leaves the list it is given as
        // it was.
        const QStringList stored = lines;
        GridLayout::apply(lines, *f.grid);
        QCOMPARE(lines, stored);
        QCOMPARE(f.grid->font().pointSize(), size);
        QCOMPARE(f.grid->titleFont().pointSize(), size);
        QCOMPARE(f.grid->rowHeight(), rowHeight);
        QCOMPARE(GridColor::toValue(f.grid->fontColor()), color);
        const GridColumn* c = f.grid->column(0);
        QCOMPARE(c->font().pointSize(), columnSize);
        QCOMPARE(c->width(), width);
        QCOMPARE(GridColor::toValue(c->fontColor()), columnColor);

        // The grid can be shown and painted at those sizes.
        f.window.resize(400, 300);
        f.window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&f.window));
        // Painting the grid at the clamped sizes must finish.
        f.grid->grab();
    }

    // Text that is not a layout removes all columns and sets the same defaults as an empty root.
    void notXmlGivesNoColumns()
    {
        Form f;
        f.grid->addColumn(QStringLiteral("NUM"));
        TfrmEditTableProperties editor;
        editor.TargetGrid = f.grid;
        editor.ApplyLayout({QStringLiteral("this is not a layout")});
        QCOMPARE(f.grid->columnCount(), 0);
        QCOMPARE(f.grid->font().family(), QStringLiteral("Times New Roman"));
        QCOMPARE(f.grid->rowHeight(), 4);
    }

    // The Доп_Кнопки element matches in any case, but action names must match exactly. Of
    // ActAddPay, actaddpay and ActNone, only the first gets f.add; the other two stay as buttons
    // with no action and no hint.
    void buttonsMatchActionsExactly()
    {
        Form f;
        TfrmEditTableProperties editor;
        editor.TargetGrid = f.grid;
        editor.ApplyLayout(document(
            QStringLiteral("G"),
            {QStringLiteral("<Наименование_поля>NUM</Наименование_поля>\n<доп_кнопки>\n"
                            "  <ActAddPay/>\n  <actaddpay/>\n  <ActNone/>\n</доп_кнопки>")}));
        const GridColumn* c = f.grid->column(0);
        QCOMPARE(c->editButtons().size(), 3);
        QCOMPARE(c->editButtons()[0].action.data(), f.add);
        QVERIFY(!c->editButtons()[1].action);
        QVERIFY(c->editButtons()[1].hint.isEmpty());
        QVERIFY(!c->editButtons()[2].action);
        // Buttons without an action are left out when the layout is written again.
        QStringList lines;
        editor.GridToLayout(nullptr, &lines);
        QCOMPARE(
            lines.mid(lines.indexOf(QStringLiteral("    <Доп_Кнопки>")), 3),
            QStringList({QStringLiteral("    <Доп_Кнопки>"), QStringLiteral("      <ActAddPay/>"),
                         QStringLiteral("    </Доп_Кнопки>")}));
    }

    // SetupGrid clears the menu and adds one entry per column, named by the part of the title
    // after the last "|". A separator and three fixed entries follow. "R&amp;D" reads as "R&D" and
    // shows as "R&&D" in the entry text, so the ampersand is not taken as a shortcut marker.
    void setupBuildsTheMenu()
    {
        Form f;
        const QStringList lines = document(
            QStringLiteral("G РазмерШрифта=\"10\""),
            {QStringLiteral(
                 "<Наименование_поля>NUM</Наименование_поля>\n<Заголовок>Номер</Заголовок>"),
             QStringLiteral("<Наименование_поля>NAME</Наименование_поля>\n"
                            "<Заголовок>Оплата|обучения</Заголовок>"),
             QStringLiteral("<Наименование_поля>TITLE</Наименование_поля>\n"
                            "<Заголовок>Доп|обучения</Заголовок>"),
             QStringLiteral("<Наименование_поля>AMOUNT</Наименование_поля>\n"
                            "<Заголовок>A|Номер|C</Заголовок>"),
             QStringLiteral("<Наименование_поля>FLAG</Наименование_поля>\n"
                            "<Заголовок>R&amp;D</Заголовок>")});
        f.menu->addAction(QStringLiteral("old entry"));
        TfrmEditTableProperties editor;
        editor.SetupGrid(f.menu, &lines, f.grid);
        QCOMPARE(editor.TargetGrid.data(), f.grid);
        QCOMPARE(f.grid->indicatorMenu(), f.menu);
        QVERIFY(f.grid->indicatorDropDownSign());
        QCOMPARE(f.grid->rowLines(), 1);
        QStringList captions;
        for (QAction* a : f.menu->actions())
            captions << (a->isSeparator() ? QStringLiteral("-") : a->text());
        // Two entries say "обучения", one for each column whose title ends that way.
        QCOMPARE(captions, QStringList({"Номер", "обучения", "обучения", "C", "R&&D", "-",
                                        "Настройка таблицы", "Автоподбор ширины колонок",
                                        "Двойная высота строк"}));
        QAction* doubleHeight = f.menu->actions().last();
        QVERIFY(doubleHeight->isCheckable());
        QVERIFY(!doubleHeight->isChecked());
        QCOMPARE(f.grid->rowHeight(), 4);
        QCOMPARE(TfrmEditTableProperties::gridOfItem(f.menu->actions().first()), f.grid);

        // An entry toggles every column whose title ends with it or holds it after a "|".
        f.menu->actions()[0]->trigger();
        QVERIFY(!f.grid->column(0)->isVisible());
        QVERIFY(!f.grid->column(3)->isVisible());
        QVERIFY(f.grid->column(1)->isVisible());
        f.menu->actions()[2]->trigger();
        QVERIFY(!f.grid->column(1)->isVisible());
        QVERIFY(!f.grid->column(2)->isVisible());
        f.grid->column(1)->setVisible(true);
        f.menu->actions()[4]->trigger();
        QVERIFY(!f.grid->column(4)->isVisible());

        // On opening, an entry shows the visibility of the last column it matches.
        for (int i = 0; i < 5; ++i)
            f.menu->actions()[i]->setChecked(true);
        // The mouse-down opens the menu and sets each entry from the last column it matches. Entry
        // 1 stays unchecked because column 2 is hidden, even though column 1 was shown again.
        editor.GridIndicatorTitleMouseDown(f.grid, Qt::LeftButton, QPoint(2, 2));
        QVERIFY(f.menu->isVisible());
        f.menu->hide();
        QVERIFY(!f.menu->actions()[0]->isChecked()); // column 3 is hidden
        QVERIFY(!f.menu->actions()[1]->isChecked()); // column 2 is hidden
        QVERIFY(!f.menu->actions()[2]->isChecked());
        QVERIFY(!f.menu->actions()[3]->isChecked());
        QVERIFY(!f.menu->actions()[4]->isChecked());

        // Double height follows its entry.
        doubleHeight->trigger();
        QCOMPARE(f.grid->rowHeight(), 22);
        doubleHeight->trigger();
        QCOMPARE(f.grid->rowHeight(), 4);
    }

    // With no document the design columns stay, get title buttons, and the title font follows the
    // grid's Tahoma.
    void setupWithoutDocumentKeepsDesign()
    {
        Form f;
        GridColumn* c = f.grid->addColumn(QStringLiteral("NAME"));
        c->setTitleCaption(QStringLiteral("Имя"));
        c->setWidth(77);
        f.grid->addColumn(QStringLiteral("NUM"))->setVisible(false);
        f.grid->setRowHeight(30);
        TfrmEditTableProperties editor;
        editor.SetupGrid(f.menu, nullptr, f.grid);
        QCOMPARE(f.grid->columnCount(), 2);
        QCOMPARE(f.grid->column(0)->titleCaption(), QStringLiteral("Имя"));
        QCOMPARE(f.grid->column(0)->width(), 77);
        QVERIFY(f.grid->column(0)->titleButton());
        QVERIFY(!f.grid->column(1)->isVisible());
        QCOMPARE(f.grid->titleFont().family(), QStringLiteral("Tahoma"));
        // A stored double height comes back checked and as font size + 12.
        QVERIFY(f.menu->actions().last()->isChecked());
        // Row height 30 is taken as double height, so it becomes Tahoma 8 + 12 = 20 and the entry
        // is checked.
        QCOMPARE(f.grid->rowHeight(), 20);
        // Set up again with an empty list: the present layout again.
        const QStringList empty;
        // A null grid uses the remembered TargetGrid, and an empty list keeps the present layout.
        // The menu is rebuilt, not added to: 2 columns + 4 = 6 entries.
        editor.SetupGrid(f.menu, &empty, nullptr);
        QCOMPARE(f.grid->column(0)->width(), 77);
        QCOMPARE(f.menu->actions().size(), 6);
    }

    // What the main window does at start and at close, with no properties editor anywhere:
    // the stored layout goes on the grid and comes back from it unchanged, so closing never
    // stores an empty layout over it.
    void storedLayoutKeptWithoutEditor_data()
    {
        QTest::addColumn<bool>("stored");
        QTest::newRow("a stored layout") << true;
        QTest::newRow("nothing stored: the design") << false;
    }

    void storedLayoutKeptWithoutEditor()
    {
        QFETCH(bool, stored);
        Form saved;
        GridColumn* c = saved.grid->addColumn(QStringLiteral("AMOUNT"));
        c->setTitleCaption(QStringLiteral("Оплата|обучения"));
        c->setWidth(67);
        c->setVisible(false);
        c->addFooter({QStringLiteral("AMOUNT")});
        GridEditButton button;
        button.action = saved.add;
        c->addEditButton(button);
        saved.grid->addColumn(QStringLiteral("FLAG"))->setCheckboxes(true);
        saved.grid->setFont(font(QStringLiteral("Arial"), 12));
        saved.grid->setRowHeight(24);
        const QStringList savedLines = GridLayout::toLines(*saved.grid);

        Form f;
        f.grid->addColumn(QStringLiteral("NAME"))->setTitleCaption(QStringLiteral("Имя"));
        const QStringList design = GridLayout::toLines(*f.grid);
        // Stored as the data module gives it back: every line ended by CR LF.
        const QString text =
            stored ? savedLines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n") : QString();
        // Empty text leaves the design on the grid, so toLines gives the design back.
        GridLayout::setupFromStoredText(*f.grid, f.menu, text);

        const QStringList expected = stored ? savedLines : design;
        QCOMPARE(GridLayout::toLines(*f.grid), expected);
        QCOMPARE(f.grid->columnCount(), stored ? 2 : 1);
        QCOMPARE(f.grid->indicatorMenu(), f.menu);
        // Each column gets one entry, plus the separator and the three fixed entries.
        QCOMPARE(f.menu->actions().size(), f.grid->columnCount() + 4);
        QCOMPARE(f.menu->actions().last()->isChecked(), stored);
        if (stored)
            QCOMPARE(f.grid->column(0)->editButtons().value(0).action.data(), f.add);
        // No editor window was created to do this.
        for (QWidget* w : QApplication::allWidgets())
            QVERIFY(!qobject_cast<TfrmEditTableProperties*>(w));
    }

    // Widths follow the field sizes: 20:10:10 gives 240:120:120. With 20:10:7 the first column
    // gets 255 and the others 255 × 10 / 20 = 127.5 and 255 × 7 / 20 = 89.25, cut to 127 and 89.
    // When a column has no field, the widths set by hand stay as they were.
    void autoFit_data()
    {
        QTest::addColumn<QList<int>>("sizes");
        QTest::addColumn<QList<int>>("widths");
        QTest::newRow("20 10 10") << QList<int>{20, 10, 10} << QList<int>{240, 120, 120};
        QTest::newRow("20 10 7 cut, not rounded")
            << QList<int>{20, 10, 7} << QList<int>{255, 127, 89};
        QTest::newRow("a column without field changes nothing")
            << QList<int>{20, 10, -1} << QList<int>{33, 44, 55};
    }

    void autoFit()
    {
        QFETCH(QList<int>, sizes);
        QFETCH(QList<int>, widths);
        QWidget window;
        MemTable table;
        auto* grid = new DataGrid(&window);
        auto* menu = new QMenu(&window);
        for (int i = 0; i < sizes.size(); ++i) {
            // A size of -1 adds no field, so that column names a field the table does not have.
            if (sizes[i] > 0)
                table.addField(QStringLiteral("F%1").arg(i), FieldType::String, sizes[i]);
        }
        grid->setMemTable(&table);
        TfrmEditTableProperties editor;
        // A bare root is enough for SetupGrid; the columns are added after it.
        QStringList lines = {kDeclaration, QStringLiteral("<G/>")};
        editor.SetupGrid(menu, &lines, grid);
        for (int i = 0; i < sizes.size(); ++i)
            grid->addColumn(QStringLiteral("F%1").arg(i))->setWidth(33 + 11 * i);
        grid->resize(600, 200);
        QCOMPARE(grid->width(), 600);
        // Auto-fit is the entry before the last; the text check guards that position.
        QAction* fit = menu->actions().at(menu->actions().size() - 2);
        QCOMPARE(fit->text(), QStringLiteral("Автоподбор ширины колонок"));
        fit->trigger();
        QList<int> actual;
        for (int i = 0; i < grid->columnCount(); ++i)
            actual << grid->column(i)->width();
        QCOMPARE(actual, widths);
    }

    // An item from a menu SetupGrid never built belongs to no grid; every click handler ignores it
    // and the editor stays hidden.
    void menuOfAnotherWindowDoesNothing()
    {
        Form f;
        TfrmEditTableProperties editor;
        editor.SetupGrid(f.menu, nullptr, f.grid);
        QMenu stray;
        QAction* item = stray.addAction(QStringLiteral("Автоподбор ширины колонок"));
        QCOMPARE(TfrmEditTableProperties::gridOfItem(item), nullptr);
        editor.AutoFitClick(item);
        editor.ColumnItemClick(item);
        editor.DoubleHeightClick(item);
        editor.TableSetupClick(item);
        QVERIFY(!editor.isVisible());
    }

    void titleClickSortsMemTable()
    {
        Form f;
        f.grid->addColumn(QStringLiteral("NUM"));
        f.grid->addColumn(QStringLiteral("NAME"));
        TfrmEditTableProperties editor;
        editor.SetupGrid(f.menu, nullptr, f.grid);
        // Clicking the same title twice still sorts ascending; a click does not reverse the order.
        for (int pass = 0; pass < 2; ++pass) {
            f.grid->emitTitleClick(0);
            QCOMPARE(f.table.value(0, 0), QVariant(1));
            QCOMPARE(f.table.value(2, 0), QVariant(3));
        }
        f.grid->emitTitleClick(1);
        // Sorting on NAME puts n0 first.
        QCOMPARE(f.table.value(0, 1).toString(), QStringLiteral("n0"));
    }

    void titleClickSortsDatasetAndMenuPopsUp()
    {
        TestDb db(true);
        QVERIFY(db.isValid());
        Database database;
        database.setDatabaseName(db.path());
        database.setParams(
            {QStringLiteral("user_name=SYSDBA"), QStringLiteral("lc_ctype=WIN1251")});
        database.connect();
        Transaction tr;
        tr.setDatabase(&database);
        tr.setParams({QStringLiteral("read"), QStringLiteral("read_committed"),
                      QStringLiteral("rec_version"), QStringLiteral("nowait")});
        tr.start();
        Dataset faculties;
        faculties.setDatabase(&database);
        faculties.setTransaction(&tr);
        // Rows come in descending ID order, so an ascending order afterwards comes from the title
        // click.
        faculties.setSelectSql(
            QStringLiteral("select ID, NAME_FACULTY from TBL_FACULTIES order by ID desc"));
        DataSource source;
        source.setDataset(&faculties);
        faculties.open();

        QWidget window;
        auto* grid = new DataGrid(&window);
        grid->setObjectName(QStringLiteral("DBGridFaculties"));
        grid->addColumn(QStringLiteral("ID"));
        grid->addColumn(QStringLiteral("NAME_FACULTY"));
        grid->setDataSource(&source);
        auto* menu = new QMenu(&window);
        TfrmEditTableProperties editor;
        editor.SetupGrid(menu, nullptr, grid);
        // The dataset's own field types decide: ID is an integer, so it gets a sum only when
        // asked; the default layout asks for none.
        QVERIFY(grid->column(0)->footers().isEmpty());
        grid->emitTitleClick(0);
        for (int r = 1; r < faculties.recordCount(); ++r)
            QVERIFY(faculties.value(r - 1, 0).toInt() <= faculties.value(r, 0).toInt());

        window.resize(400, 300);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        // The corner cell of the indicator column, found by object name, is where a press opens
        // the menu.
        QWidget* corner = grid->findChild<QWidget*>(QStringLiteral("indicatorTitle"));
        QTest::mousePress(corner, Qt::LeftButton, {}, QPoint(4, 4));
        // The menu is opened through the event loop, so the check waits for it.
        QTRY_VERIFY(menu->isVisible());
        menu->hide();
        // The dataset is closed before its transaction commits, and the connection is closed last.
        faculties.close();
        tr.commit();
        database.disconnect();
    }
};

QTEST_MAIN(TestGridLayout)
#include "tst_gridlayout.moc"
