/*
 * Student card: data-aware editors bound to the data module's DataStudents source, plus a faculty
 * lookup fed by the form's own dataset. The faculty dataset reads through md->DB and md->Tr. It
 * opens at construction when connected and is read again on every non-spontaneous show, so
 * faculties added in the meantime appear. checkRecord overrides RecordDialog's check of the
 * current SQLStudents row. It returns the widget to focus with a message, or an empty Problem when
 * the row passes. Database errors in either step go to reportFailure instead of escaping.
 */
#include "dialogs/TfrmStudentData.h"

#include "platform/core/Database.h"

#include "data/TmdData.h"
#include "platform/core/DataSource.h"
#include "platform/core/Dataset.h"
#include "platform/core/DbError.h"
#include "platform/widgets/DbDateEdit.h"
#include "platform/widgets/DbEdit.h"
#include "platform/widgets/DbLookupCombo.h"

#include <QDate>
#include <QPushButton>
#include <QShowEvent>

namespace {

// The lookup below uses this query's columns as its key field ID and list field NAME_FACULTY.
const char* kFacultiesList = "select\n"
                             "  TF.id,\n"
                             "  TF.name_faculty\n"
                             "from tbl_faculties TF\n"
                             "\n"
                             "order by 1,2";

} // namespace

TfrmStudentData::TfrmStudentData(TmdData* md, QWidget* parent)
    : RecordDialog(QStringLiteral("frmStudentData"), QStringLiteral("Данные студента"),
                   QSize(409, 239), parent),
      mdData(md)
{
    SQLFacultiesList = new Dataset(this);
    SQLFacultiesList->setObjectName(QStringLiteral("SQLFacultiesList"));
    SQLFacultiesList->setDatabase(md->DB);
    SQLFacultiesList->setTransaction(md->Tr);
    SQLFacultiesList->setSelectSql(QString::fromUtf8(kFacultiesList));
    SQLFacultiesList->setFetchAll(true);
    DataFacultiesList = new DataSource(this);
    DataFacultiesList->setObjectName(QStringLiteral("DataFacultiesList"));
    DataFacultiesList->setDataset(SQLFacultiesList);

    DataSource* students = md->DataStudents;
    // Each editor is bound to one column of the student row through DataStudents, with its label
    // and fixed geometry.
    sDBEdit1 =
        editor<DbEdit>(QStringLiteral("sDBEdit1"), students, QStringLiteral("FAMILY_STUDENT"),
                       QStringLiteral("Фамилия"), QRect(96, 16, 297, 21));
    sDBEdit2 = editor<DbEdit>(QStringLiteral("sDBEdit2"), students, QStringLiteral("NAME_STUDENT"),
                              QStringLiteral("Имя"), QRect(96, 43, 297, 21));
    sDBEdit3 =
        editor<DbEdit>(QStringLiteral("sDBEdit3"), students, QStringLiteral("SEC_NAME_STUDENT"),
                       QStringLiteral("Отчество"), QRect(96, 70, 297, 21));
    sDBDateEdit1 =
        editor<DbDateEdit>(QStringLiteral("sDBDateEdit1"), students, QStringLiteral("BIRTH_DATE"),
                           QStringLiteral("Дата рождения"), QRect(96, 97, 86, 21));
    sDBEdit4 = editor<DbEdit>(QStringLiteral("sDBEdit4"), students, QStringLiteral("NUM_DOGOVOR"),
                              QStringLiteral("Договор"), QRect(96, 124, 185, 21));
    sDBDateEdit2 =
        editor<DbDateEdit>(QStringLiteral("sDBDateEdit2"), students, QStringLiteral("DATA_DOGOVOR"),
                           QStringLiteral("от"), QRect(307, 124, 86, 21));

    // The combo lists NAME_FACULTY from the faculty list but writes the matching ID into the
    // student's FACULTY_ID.
    sDBLookupComboBox1 = new DbLookupCombo(this);
    sDBLookupComboBox1->setObjectName(QStringLiteral("sDBLookupComboBox1"));
    sDBLookupComboBox1->setGeometry(96, 151, 297, 21);
    sDBLookupComboBox1->setListSource(DataFacultiesList);
    sDBLookupComboBox1->setKeyField(QStringLiteral("ID"));
    sDBLookupComboBox1->setListField(QStringLiteral("NAME_FACULTY"));
    sDBLookupComboBox1->setDataSource(students);
    sDBLookupComboBox1->setDataField(QStringLiteral("FACULTY_ID"));
    sDBLookupComboBox1->setLabelText(QStringLiteral("Факультет"));

    sBitBtn2 = makeCancelButton(QStringLiteral("sBitBtn2"), QRect(8, 192, 161, 41));
    sBitBtn1 = makeOkButton(QStringLiteral("sBitBtn1"), QRect(240, 192, 161, 41));

    const QList<QWidget*> order{sDBEdit1,     sDBEdit2,           sDBEdit3, sDBDateEdit1, sDBEdit4,
                                sDBDateEdit2, sDBLookupComboBox1, sBitBtn2, sBitBtn1};
    // Links each widget to the next, for example surname to name, then name to patronymic, ending
    // at OK.
    for (qsizetype i = 1; i < order.size(); ++i)
        setTabOrder(order[i - 1], order[i]);

    // An error while opening the list is reported instead of thrown, so the dialog is still fully
    // built.
    try {
        FormCreate();
    } catch (const DbError& e) {
        reportFailure(e);
    }
}

void TfrmStudentData::FormCreate()
{
    // Without a connection the main window has already said why; the list opens at showing.
    if (mdData->DB->connected())
        SQLFacultiesList->open();
}

void TfrmStudentData::FormShow()
{
    // Closing first makes open run the query again even when the list is already open.
    SQLFacultiesList->close();
    SQLFacultiesList->open();
    sDBEdit1->setFocus();
}

void TfrmStudentData::showEvent(QShowEvent* event)
{
    RecordDialog::showEvent(event);
    // Spontaneous shows come from outside the application, such as restoring a minimised window.
    // Only the program's own show reads the list again.
    if (event->spontaneous())
        return;
    try {
        FormShow();
    } catch (const DbError& e) {
        // Focus is set here because FormShow may throw before it reaches its own setFocus.
        sDBEdit1->setFocus();
        reportFailure(e);
    }
}

RecordDialog::Problem TfrmStudentData::checkRecord() const
{
    const Dataset* students = mdData->SQLStudents;
    // The list is found and printed by surname: a row without one would be lost in it.
    if (students->value(QStringLiteral("FAMILY_STUDENT")).toString().trimmed().isEmpty())
        return {sDBEdit1, QStringLiteral("Укажите фамилию студента.")};
    // An empty or null date is invalid and skips the date checks that need it. For example, with
    // no birth date any contract date passes.
    const QDate born = students->value(QStringLiteral("BIRTH_DATE")).toDate();
    if (born.isValid() && born > QDate::currentDate())
        return {sDBDateEdit1,
                QStringLiteral("Дата рождения не может быть позже сегодняшнего дня.")};
    const QDate contract = students->value(QStringLiteral("DATA_DOGOVOR")).toDate();
    // The contract date is compared only when both dates are valid.
    if (born.isValid() && contract.isValid() && contract < born)
        return {sDBDateEdit2,
                QStringLiteral("Дата договора не может быть раньше даты рождения студента.")};
    // An empty Problem means the row passes.
    return {};
}
