<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="ar">
<context>
    <name>AEntry</name>
    <message>
        <source>%1% watched</source>
        <translation>تمت مشاهدة %1٪</translation>
    </message>
    <message>
        <source>Audio lesson</source>
        <translation>درس صوتي</translation>
    </message>
    <message>
        <source>Done</source>
        <translation>مكتمل</translation>
    </message>
    <message>
        <source>Exam</source>
        <translation>اختبار</translation>
    </message>
    <message>
        <source>Failed</source>
        <translation>راسب</translation>
    </message>
    <message>
        <source>Locked until %1 is passed</source>
        <translation>مقفل حتى النجاح في %1</translation>
    </message>
    <message>
        <source>Passed</source>
        <translation>ناجح</translation>
    </message>
    <message>
        <source>Text</source>
        <translation>نص</translation>
    </message>
    <message>
        <source>Video lesson</source>
        <translation>درس فيديو</translation>
    </message>
</context>
<context>
    <name>ATimeLeft</name>
    <message>
        <source>%1 left</source>
        <translation>بقي %1</translation>
    </message>
</context>
<context>
    <name>AWSlider</name>
    <message>
        <source>%1 hour</source>
        <translation>%1 ساعة</translation>
    </message>
    <message>
        <source>%1 hours</source>
        <translation>%1 ساعات</translation>
    </message>
    <message>
        <source>%1 minute</source>
        <translation>%1 دقيقة</translation>
    </message>
    <message>
        <source>%1 minutes</source>
        <translation>%1 دقائق</translation>
    </message>
    <message>
        <source>%1 second</source>
        <translation>%1 ثانية</translation>
    </message>
    <message>
        <source>%1 seconds</source>
        <translation>%1 ثوانٍ</translation>
    </message>
    <message>
        <source>%1 of %2</source>
        <translation>%1 من %2</translation>
    </message>
    <message>
        <source>%1%</source>
        <translation>%1٪</translation>
    </message>
    <message>
        <source>%1; downloaded: %2</source>
        <translation>%1؛ تم تنزيل: %2</translation>
    </message>
    <message>
        <source>Position</source>
        <translation>موضع التشغيل</translation>
    </message>
    <message>
        <source>Speed</source>
        <translation>السرعة</translation>
    </message>
    <message>
        <source>Volume</source>
        <translation>مستوى الصوت</translation>
    </message>
</context>
<context>
    <name>BLoad</name>
    <message>
        <source>End Exam</source>
        <translation>إنهاء الاختبار</translation>
    </message>
    <message>
        <source>Start Exam</source>
        <translation>بدء الاختبار</translation>
    </message>
</context>
<context>
    <name>CourseAdder</name>
    <message>
        <source>Add Course</source>
        <translation>إضافة دورة…</translation>
    </message>
    <message>
        <source>Add Course Hint.</source>
        <translation>اختر مجلد حزمة الدورة، أو اسحب المجلد وأفلته على هذه النافذة.</translation>
    </message>
    <message>
        <source>Choose Course Package</source>
        <translation>اختيار مجلد حزمة الدورة</translation>
    </message>
    <message>
        <source>Adding Course</source>
        <translation>جارٍ إضافة الدورة</translation>
    </message>
    <message>
        <source>Copying %1 of %2 MB.</source>
        <translation>جارٍ نسخ ملفات الدورة: %1 من %2 ميغابايت.</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>إلغاء</translation>
    </message>
    <message>
        <source>Close</source>
        <translation>إغلاق</translation>
    </message>
    <message>
        <source>Course Damaged.</source>
        <translation>هذا المجلد ليس حزمة دورة، أو أن الحزمة تالفة. لم يتم تغيير أي شيء.</translation>
    </message>
    <message>
        <source>Course Newer %1 %2.</source>
        <translation>تحتوي المكتبة بالفعل على إصدار أحدث من هذه الدورة (الإصدار %1؛ إصدار الحزمة %2). لم يتم تغيير أي شيء.</translation>
    </message>
    <message>
        <source>Course Copy Failed.</source>
        <translation>تعذّر نسخ ملفات الدورة. لم تتم إضافة أي شيء إلى المكتبة.</translation>
    </message>
    <message>
        <source>Course Store Failed.</source>
        <translation>تعذّر حفظ الدورة في المكتبة. لم يتم تغيير أي شيء.</translation>
    </message>
    <message>
        <source>Checking Course.</source>
        <translation>جارٍ فحص حزمة الدورة…</translation>
    </message>
    <message>
        <source>Course Same Version %1.</source>
        <translation>هذا الإصدار من الدورة (الإصدار %1) موجود بالفعل في المكتبة. لم يتم نسخ أي شيء.</translation>
    </message>
    <message>
        <source>Course Token Changed.</source>
        <translation>تعطي هذه الحزمة مجموعة الدورة مفتاح تنزيل آخر، وهي ليست إصدارًا أحدث من دورة في المكتبة. لم يتم تغيير أي شيء.</translation>
    </message>
    <message>
        <source>Course No Space %1 %2.</source>
        <translation>لا توجد مساحة كافية لملفات الدورة (المطلوب %1 ميغابايت، والمتاح %2 ميغابايت). لم يتم تغيير أي شيء.</translation>
    </message>
    <message>
        <source>Course Skipped.</source>
        <translation>تمت إضافة الدورة. تم استبعاد بعض عناصر الحزمة لأنها روابط أو ليست ملفات عادية:</translation>
    </message>
</context>
<context>
    <name>Downloader</name>
    <message>
        <source>Error %1 while downloading from %2</source>
        <translation>الخطأ %1 أثناء التنزيل من %2</translation>
    </message>
</context>
<context>
    <name>MError</name>
    <message>
        <source>Redownload</source>
        <translation>إعادة التنزيل</translation>
    </message>
    <message>
        <source>Retry</source>
        <translation>إعادة المحاولة</translation>
    </message>
    <message>
        <source>Go to Exam</source>
        <translation>الانتقال إلى الاختبار</translation>
    </message>
    <message>
        <source>Support</source>
        <translation>دعم الحزمة</translation>
    </message>
    <message>
        <source>App DL</source>
        <translation>تنزيل الإصدار الجديد</translation>
    </message>
    <message>
        <source>Err Help</source>
        <translation>مساعدة الخطأ</translation>
    </message>
    <message>
        <source>App UpNew.</source>
        <translation>يتوفر إصدار جديد من البرنامج.</translation>
    </message>
    <message>
        <source>App Aduio %1.</source>
        <translation>الخطأ %1 في تشغيل الصوت.</translation>
    </message>
    <message>
        <source>App Exam.</source>
        <translation>لم تجتز الاختبار المسبق لهذا الجزء.</translation>
    </message>
    <message>
        <source>File Open %1.</source>
        <translation>حدث الخطأ %1 أثناء فتح الملف.</translation>
    </message>
    <message>
        <source>File Read %1.</source>
        <translation>حدث الخطأ %1 أثناء قراءة الملف.</translation>
    </message>
    <message>
        <source>File Write %1.</source>
        <translation>حدث الخطأ %1 أثناء كتابة الملف.</translation>
    </message>
    <message>
        <source>File Space %1 &lt; %2.</source>
        <translation>حرّر مساحة لا تقل عن %2 ميغابايت على القرص %1.</translation>
    </message>
    <message>
        <source>App UpReq.</source>
        <translation>لم يعد هذا الإصدار من البرنامج مدعومًا، يرجى تنزيل الإصدار الجديد وتثبيته.</translation>
    </message>
    <message>
        <source>DL Unknown.</source>
        <translation>لم يرفع الناشر هذا الملف إلى الخادم أو حذفه منه.</translation>
    </message>
    <message>
        <source>DL UpReq.</source>
        <translation>يتطلب تشغيل هذا الملف إصدارًا أحدث من البرنامج.</translation>
    </message>
    <message>
        <source>DL Incomplete.</source>
        <translation>لم يكتمل رفع هذا الملف بعد.</translation>
    </message>
    <message>
        <source>DL Mismatch.</source>
        <translation>الجزء المحفوظ من هذا الملف على القرص لا يطابق الملف الموجود على الخادم. نزّله من جديد.</translation>
    </message>
    <message>
        <source>DL Server.</source>
        <translation>تعذّر على خادم التنزيل إرسال هذا الملف. يرجى المحاولة مرة أخرى لاحقًا.</translation>
    </message>
    <message>
        <source>DL Expired.</source>
        <translation>التنزيلات محدودة لهذا الحساب. تواصل مع الدعم لمزيد من المعلومات.</translation>
    </message>
    <message>
        <source>DL Limited.</source>
        <translation>لا يمكن الوصول إلى هذا المحتوى لأحد الأسباب: عدم اجتياز الاختبار المسبق، أو عدم دفع الأقساط، أو... تواصل مع الدعم لمزيد من المعلومات.</translation>
    </message>
    <message>
        <source>App Play %1.</source>
        <translation>حدث الخطأ %1 أثناء تشغيل الملف.</translation>
    </message>
    <message>
        <source>Unknown Error %1-%2.</source>
        <translation>حدث خطأ غير معروف %1-%2.</translation>
    </message>
</context>
<context>
    <name>MExam</name>
    <message>
        <source>End Exam</source>
        <translation>إنهاء الاختبار</translation>
    </message>
    <message>
        <source>Start Exam</source>
        <translation>بدء الاختبار</translation>
    </message>
    <message>
        <source>Time left</source>
        <translation>الوقت المتبقي</translation>
    </message>
    <message>
        <source>Time until the exam can be taken again</source>
        <translation>الوقت حتى إعادة الاختبار</translation>
    </message>
</context>
<context>
    <name>MLoad</name>
    <message>
        <source>Network Help</source>
        <translation>مساعدة الشبكة</translation>
    </message>
</context>
<context>
    <name>QObject</name>
    <message>
        <source>Close APP</source>
        <translation>إغلاق البرنامج</translation>
    </message>
    <message>
        <source>DbErr.</source>
        <translation>تعذّر فتح قاعدة بيانات البرنامج أو إنشاؤها.</translation>
    </message>
</context>
<context>
    <name>SCourse</name>
    <message>
        <source>Back to Courses</source>
        <translation>العودة إلى الدورات</translation>
    </message>
    <message>
        <source>Search</source>
        <translation>بحث</translation>
    </message>
    <message>
        <source>Close Search</source>
        <translation>إغلاق البحث</translation>
    </message>
</context>
<context>
    <name>SCourses</name>
    <message>
        <source>Back to Courses</source>
        <translation>العودة إلى الدورات</translation>
    </message>
    <message>
        <source>Search</source>
        <translation>بحث</translation>
    </message>
    <message>
        <source>Close Search</source>
        <translation>إغلاق البحث</translation>
    </message>
    <message>
        <source>Scheduled Downloads</source>
        <translation>التنزيلات المجدولة</translation>
    </message>
    <message>
        <source>Settings</source>
        <translation>الإعدادات</translation>
    </message>
    <message>
        <source>Courses List</source>
        <translation>قائمة الدورات</translation>
    </message>
</context>
<context>
    <name>SDownloads</name>
    <message>
        <source>Back to Courses</source>
        <translation>العودة إلى الدورات</translation>
    </message>
    <message>
        <source>Download List</source>
        <translation>قائمة التنزيل</translation>
    </message>
    <message>
        <source>Reset Errors</source>
        <translation>إعادة ضبط الأخطاء</translation>
    </message>
    <message>
        <source>Pause/Download</source>
        <translation>إيقاف مؤقت/تنزيل</translation>
    </message>
    <message>
        <source>Downloads Help</source>
        <translation>مساعدة التنزيل</translation>
    </message>
    <message>
        <source>Downloads Off.</source>
        <translation>&lt;div style="margin-bottom:2px;"&gt;&lt;b&gt;التنزيل المجدول معطّل.&lt;/b&gt;&lt;/div&gt;
&lt;div&gt;لتفعيل التنزيل المجدول، حدّد وقت بدء التنزيل وانتهائه في إعدادات البرنامج.&lt;/div&gt;</translation>
    </message>
    <message>
        <source>Downloads Empty.</source>
        <translation>&lt;div style="margin-bottom:2px;"&gt;&lt;b&gt;لم يُضف أي ملف إلى قائمة التنزيل.&lt;/b&gt;&lt;/div&gt;
&lt;div&gt;لإضافة ملف إلى قائمة التنزيل، انقر عليه بزر الفأرة الأيمن واختر «إضافة إلى قائمة التنزيل».&lt;/div&gt;</translation>
    </message>
    <message>
        <source>Delete</source>
        <translation>حذف من التنزيل</translation>
    </message>
    <message>
        <source>File Space.</source>
        <translation>لم تكن هناك مساحة كافية على القرص لحفظ الملف.</translation>
    </message>
    <message>
        <source>File Open %1.</source>
        <translation>حدث الخطأ %1 أثناء فتح الملف.</translation>
    </message>
    <message>
        <source>File Write %1.</source>
        <translation>حدث الخطأ %1 أثناء كتابة الملف.</translation>
    </message>
    <message>
        <source>DL Expired.</source>
        <translation>التنزيلات محدودة لهذا الحساب. تواصل مع الدعم لمزيد من المعلومات.</translation>
    </message>
    <message>
        <source>DL Limited.</source>
        <translation>لا يمكن الوصول إلى هذا المحتوى لأحد الأسباب: عدم اجتياز الاختبار المسبق، أو عدم دفع الأقساط، أو... تواصل مع الدعم لمزيد من المعلومات.</translation>
    </message>
</context>
<context>
    <name>SSettings</name>
    <message>
        <source>Back to Courses</source>
        <translation>العودة إلى الدورات</translation>
    </message>
    <message>
        <source>Settings</source>
        <translation>الإعدادات</translation>
    </message>
    <message>
        <source>Settings Help</source>
        <translation>مساعدة الإعدادات</translation>
    </message>
    <message>
        <source>Caption Settings</source>
        <translation>إعدادات الترجمة النصية</translation>
    </message>
    <message>
        <source>Caption Size</source>
        <translation>حجم الترجمة النصية</translation>
    </message>
    <message>
        <source>Small</source>
        <translation>صغير</translation>
    </message>
    <message>
        <source>Large</source>
        <translation>كبير</translation>
    </message>
    <message>
        <source>Caption Background</source>
        <translation>خلفية الترجمة النصية</translation>
    </message>
    <message>
        <source>General Settings</source>
        <translation>الإعدادات العامة</translation>
    </message>
    <message>
        <source>Language</source>
        <translation>اللغة</translation>
    </message>
    <message>
        <source>Continue Playback</source>
        <translation>متابعة التشغيل عند بدء الفيديو</translation>
    </message>
    <message>
        <source>Pause on Focus Lost</source>
        <translation>الإيقاف والاستئناف عند تركيز النافذة</translation>
    </message>
    <message>
        <source>Night Download</source>
        <translation>التنزيل الليلي</translation>
    </message>
    <message>
        <source>From</source>
        <translation>من الساعة</translation>
    </message>
    <message>
        <source>Till</source>
        <translation>حتى الساعة</translation>
    </message>
    <message>
        <source>Off</source>
        <translation>معطّل</translation>
    </message>
    <message>
        <source>Dl Warn.</source>
        <translation>يجب أن يبقى البرنامج مفتوحًا خلال هذه الفترة.</translation>
    </message>
    <message>
        <source>Network Settings</source>
        <translation>إعدادات الشبكة</translation>
    </message>
    <message>
        <source>Buffer</source>
        <translation>المخزن المؤقت</translation>
    </message>
    <message>
        <source>Download Low Complexity File</source>
        <translation>تنزيل الملف منخفض التعقيد</translation>
    </message>
    <message>
        <source>Video Settings</source>
        <translation>إعدادات الفيديو</translation>
    </message>
    <message>
        <source>Render Video Using GPU</source>
        <translation>عرض الفيديو باستخدام معالج الرسوميات</translation>
    </message>
    <message>
        <source>Quality</source>
        <translation>الجودة</translation>
    </message>
    <message>
        <source>High</source>
        <translation>عالية</translation>
    </message>
    <message>
        <source>Medium</source>
        <translation>متوسطة</translation>
    </message>
    <message>
        <source>Low</source>
        <translation>منخفضة</translation>
    </message>
    <message>
        <source>Audio Settings</source>
        <translation>إعدادات الصوت</translation>
    </message>
    <message>
        <source>Device</source>
        <translation>المخرج</translation>
    </message>
    <message>
        <source>Sample Type</source>
        <translation>نوع العيّنة</translation>
    </message>
    <message>
        <source>Sample Rate</source>
        <translation>معدل العيّنات</translation>
    </message>
    <message>
        <source>Mono Audio</source>
        <translation>صوت أحادي</translation>
    </message>
    <message>
        <source>Amplify Audio</source>
        <translation>تضخيم الصوت</translation>
    </message>
    <message>
        <source>Reset Database</source>
        <translation>إعادة ضبط قاعدة بيانات البرنامج</translation>
    </message>
    <message>
        <source>Reset Database?</source>
        <translation>إعادة ضبط البرنامج تحذف جميع الدورات المسجلة، لكنها لا تحذف الملفات. هل أنت متأكد من إعادة ضبط البرنامج؟</translation>
    </message>
    <message>
        <source>Reset the database</source>
        <translation>إعادة تعيين قاعدة البيانات</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>إلغاء</translation>
    </message>
    <message>
        <source>Language Change Restart.</source>
        <translation>ستتغيّر لغة البرنامج بعد إعادة تشغيله. هل تريد إعادة تشغيل البرنامج الآن؟</translation>
    </message>
    <message>
        <source>Later</source>
        <translation>لاحقًا</translation>
    </message>
    <message>
        <source>Restart</source>
        <translation>إعادة التشغيل</translation>
    </message>
    <message>
        <source>Rewind After Pause</source>
        <translation>الرجوع بضع ثوانٍ بعد توقف طويل</translation>
    </message>
</context>
<context>
    <name>WContent</name>
    <message>
        <source>Passed</source>
        <translation>ناجح</translation>
    </message>
    <message>
        <source>Failed</source>
        <translation>راسب</translation>
    </message>
</context>
<context>
    <name>WCourse</name>
    <message>
        <source>Support Page</source>
        <translation>صفحة دعم الحزمة</translation>
    </message>
    <message>
        <source>Download Page</source>
        <translation>صفحة التنزيل</translation>
    </message>
    <message>
        <source>Show Storage Location</source>
        <translation>عرض موقع التخزين</translation>
    </message>
    <message>
        <source>Change Storage Location</source>
        <translation>تغيير موقع التخزين</translation>
    </message>
    <message>
        <source>Copy</source>
        <translation>نسخ</translation>
    </message>
    <message>
        <source>Choose New Location</source>
        <translation>اختيار موقع جديد</translation>
    </message>
    <message>
        <source>Delete Files</source>
        <translation>حذف الملفات</translation>
    </message>
    <message>
        <source>Delete Course</source>
        <translation>حذف الدورة</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>إلغاء</translation>
    </message>
    <message>
        <source>Delete %1 Files?</source>
        <translation>هل أنت متأكد أنك تريد حذف ملفات %1؟</translation>
    </message>
    <message>
        <source>Delete %1 Course?</source>
        <translation>حذف الدورة لن يحذف ملفاتها. هل أنت متأكد أنك تريد حذف %1؟</translation>
    </message>
    <message>
        <source>Progress Weighting.</source>
        <translation>نسبة الإنجاز: يُحتسب كل درس بحسب مدته وكل اختبار بما يعادل خمس دقائق من الدروس.</translation>
    </message>
    <message>
        <source>Continue: %1</source>
        <translation>متابعة: %1</translation>
    </message>
    <message>
        <source>%1% done</source>
        <translation>%1٪ مكتمل</translation>
    </message>
</context>
<context>
    <name>WDialog</name>
    <message>
        <source>Close</source>
        <translation>إغلاق</translation>
    </message>
</context>
<context>
    <name>WDownload</name>
    <message>
        <source>Delete</source>
        <translation>حذف من التنزيل</translation>
    </message>
    <message>
        <source>Delete %1</source>
        <translation>حذف %1</translation>
    </message>
    <message>
        <source>File Space.</source>
        <translation>لم تكن هناك مساحة كافية على القرص لحفظ الملف.</translation>
    </message>
    <message>
        <source>File Open %1.</source>
        <translation>حدث الخطأ %1 أثناء فتح الملف.</translation>
    </message>
    <message>
        <source>File Write %1.</source>
        <translation>حدث الخطأ %1 أثناء كتابة الملف.</translation>
    </message>
    <message>
        <source>DL Expired.</source>
        <translation>التنزيلات محدودة لهذا الحساب. تواصل مع الدعم لمزيد من المعلومات.</translation>
    </message>
    <message>
        <source>DL Limited.</source>
        <translation>لا يمكن الوصول إلى هذا المحتوى لأحد الأسباب: عدم اجتياز الاختبار المسبق، أو عدم دفع الأقساط، أو... تواصل مع الدعم لمزيد من المعلومات.</translation>
    </message>
</context>
<context>
    <name>WFoot</name>
    <message>
        <source>Play/Pause</source>
        <translation>تشغيل/إيقاف مؤقت</translation>
    </message>
    <message>
        <source>Open Sidebar</source>
        <translation>فتح الشريط الجانبي</translation>
    </message>
    <message>
        <source>Captions (C)</source>
        <translation>الترجمة النصية (C)</translation>
    </message>
</context>
<context>
    <name>WGain</name>
    <message>
        <source>Mute/Unmute</source>
        <translation>كتم/إلغاء الكتم</translation>
    </message>
</context>
<context>
    <name>WHead</name>
    <message>
        <source>Always on Top</source>
        <translation>دائمًا في المقدمة</translation>
    </message>
    <message>
        <source>Minimize</source>
        <translation>تصغير</translation>
    </message>
    <message>
        <source>Maximize</source>
        <translation>تكبير</translation>
    </message>
    <message>
        <source>Normalize</source>
        <translation>الحجم العادي</translation>
    </message>
    <message>
        <source>Full Screen</source>
        <translation>ملء الشاشة</translation>
    </message>
    <message>
        <source>Exit</source>
        <translation>خروج</translation>
    </message>
</context>
<context>
    <name>WMain</name>
    <message>
        <source>Toggle Sidebar</source>
        <translation>إظهار/إخفاء الشريط الجانبي</translation>
    </message>
</context>
<context>
    <name>WMedia</name>
    <message>
        <source>Add to Download List</source>
        <translation>إضافة إلى قائمة التنزيل</translation>
    </message>
    <message>
        <source>Delete File</source>
        <translation>حذف الملف</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>إلغاء</translation>
    </message>
    <message>
        <source>Delete %1 File?</source>
        <translation>هل أنت متأكد أنك تريد حذف ملفات %1؟</translation>
    </message>
</context>
<context>
    <name>WPane</name>
    <message>
        <source>Back to Courses</source>
        <translation>العودة إلى الدورات</translation>
    </message>
    <message>
        <source>Search</source>
        <translation>بحث</translation>
    </message>
    <message>
        <source>Close Search</source>
        <translation>إغلاق البحث</translation>
    </message>
</context>
<context>
    <name>WResume</name>
    <message>
        <source>Continue at %1</source>
        <translation>المتابعة من %1</translation>
    </message>
    <message>
        <source>Dismiss</source>
        <translation>إغلاق</translation>
    </message>
</context>
<context>
    <name>WSPane</name>
    <message>
        <source>Search</source>
        <translation>بحث</translation>
    </message>
    <message>
        <source>Close Search</source>
        <translation>إغلاق البحث</translation>
    </message>
</context>
<context>
    <name>WSegHead</name>
    <message>
        <source>%1 of %2 done</source>
        <translation>%1 من %2 مكتمل</translation>
    </message>
</context>
<context>
    <name>WShare</name>
    <message>
        <source>%1% watched</source>
        <translation>تمت مشاهدة %1٪</translation>
    </message>
</context>
<context>
    <name>WSide</name>
    <message>
        <source>No Courses.</source>
        <translation>لا توجد دورات في مكتبتك بعد.</translation>
    </message>
    <message>
        <source>Scheduled Downloads</source>
        <translation>التنزيلات المجدولة</translation>
    </message>
    <message>
        <source>Settings</source>
        <translation>الإعدادات</translation>
    </message>
    <message>
        <source>Close Course First.</source>
        <translation>أغلق الدورة المفتوحة قبل إضافة دورة أخرى.</translation>
    </message>
    <message>
        <source>Close</source>
        <translation>إغلاق</translation>
    </message>
</context>
<context>
    <name>Win</name>
    <message>
        <source>Understand</source>
        <translation>فهمت</translation>
    </message>
    <message>
        <source>Rate Computation.</source>
        <translation>زيادة سرعة التشغيل تزيد عبء المعالجة بالنسبة نفسها، وقد تسبب انقطاع التشغيل في الأجهزة ذات المعالجات الضعيفة.</translation>
    </message>
    <message>
        <source>Exam Active.</source>
        <translation>الاختبار لم ينتهِ بعد.</translation>
    </message>
    <message>
        <source>Reset APP</source>
        <translation>إعادة ضبط البرنامج</translation>
    </message>
    <message>
        <source>DB %1 Error.</source>
        <translation>حدث الخطأ %1 أثناء الوصول إلى قاعدة البيانات. إذا تكرر ذلك، فأعد ضبط البرنامج.</translation>
    </message>
</context>
<context>
    <name>WinCaptions</name>
    <message>
        <source>Captions (C)</source>
        <translation>الترجمة النصية (C)</translation>
    </message>
    <message>
        <source>The captions could not be fetched: %1</source>
        <translation>تعذّر جلب الترجمة النصية: %1</translation>
    </message>
    <message>
        <source>The captions are being fetched.</source>
        <translation>جارٍ جلب الترجمة النصية.</translation>
    </message>
    <message>
        <source>The captions file is missing.</source>
        <translation>ملف الترجمة النصية مفقود.</translation>
    </message>
    <message>
        <source>The captions could not be read: %1</source>
        <translation>تعذّرت قراءة الترجمة النصية: %1</translation>
    </message>
    <message>
        <source>the file is larger than %1 MiB</source>
        <translation>حجم الملف أكبر من %1 ميغابايت</translation>
    </message>
    <message>
        <source>the file is not valid UTF-8 text</source>
        <translation>الملف ليس نصًا صالحًا بترميز UTF-8</translation>
    </message>
    <message>
        <source>the file is not a WebVTT caption file</source>
        <translation>الملف ليس ملف ترجمة نصية بصيغة WebVTT</translation>
    </message>
    <message>
        <source>the file cannot be opened</source>
        <translation>تعذّر فتح الملف</translation>
    </message>
    <message>
        <source>The captions file holds no captions.</source>
        <translation>لا يحتوي ملف الترجمة النصية على أي ترجمة.</translation>
    </message>
    <message>
        <source>This lesson has no captions.</source>
        <translation>لا توجد ترجمة نصية لهذا الدرس.</translation>
    </message>
    <message>
        <source>Captions: %1 (C)</source>
        <translation>الترجمة النصية: %1 (C)</translation>
    </message>
    <message>
        <source>Captions off</source>
        <translation>إيقاف الترجمة النصية</translation>
    </message>
</context>
</TS>
