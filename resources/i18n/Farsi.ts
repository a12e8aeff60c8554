<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="fa_IR">
<context>
    <name>AEntry</name>
    <message>
        <source>%1% watched</source>
        <translation>%1٪ دیده‌شده</translation>
    </message>
    <message>
        <source>Audio lesson</source>
        <translation>درس صوتی</translation>
    </message>
    <message>
        <source>Done</source>
        <translation>انجام شده</translation>
    </message>
    <message>
        <source>Exam</source>
        <translation>آزمون</translation>
    </message>
    <message>
        <source>Failed</source>
        <translation>مردود</translation>
    </message>
    <message>
        <source>Locked until %1 is passed</source>
        <translation>قفل تا قبولی در %1</translation>
    </message>
    <message>
        <source>Passed</source>
        <translation>قبول</translation>
    </message>
    <message>
        <source>Text</source>
        <translation>متن</translation>
    </message>
    <message>
        <source>Video lesson</source>
        <translation>درس ویدیویی</translation>
    </message>
</context>
<context>
    <name>ATimeLeft</name>
    <message>
        <source>%1 left</source>
        <translation>%1 باقی مانده</translation>
    </message>
</context>
<context>
    <name>AWSlider</name>
    <message>
        <source>%1 hour</source>
        <translation>%1 ساعت</translation>
    </message>
    <message>
        <source>%1 hours</source>
        <translation>%1 ساعت</translation>
    </message>
    <message>
        <source>%1 minute</source>
        <translation>%1 دقیقه</translation>
    </message>
    <message>
        <source>%1 minutes</source>
        <translation>%1 دقیقه</translation>
    </message>
    <message>
        <source>%1 second</source>
        <translation>%1 ثانیه</translation>
    </message>
    <message>
        <source>%1 seconds</source>
        <translation>%1 ثانیه</translation>
    </message>
    <message>
        <source>%1 of %2</source>
        <translation>%1 از %2</translation>
    </message>
    <message>
        <source>%1%</source>
        <translation>%1٪</translation>
    </message>
    <message>
        <source>%1; downloaded: %2</source>
        <translation>%1؛ دریافت‌شده: %2</translation>
    </message>
    <message>
        <source>Position</source>
        <translation>موقعیت پخش</translation>
    </message>
    <message>
        <source>Speed</source>
        <translation>سرعت</translation>
    </message>
    <message>
        <source>Volume</source>
        <translation>بلندی صدا</translation>
    </message>
</context>
<context>
    <name>BLoad</name>
    <message>
        <source>End Exam</source>
        <translation>پایان آزمون</translation>
    </message>
    <message>
        <source>Start Exam</source>
        <translation>شروع آزمون</translation>
    </message>
</context>
<context>
    <name>CourseAdder</name>
    <message>
        <source>Add Course</source>
        <translation>افزودن دوره…</translation>
    </message>
    <message>
        <source>Add Course Hint.</source>
        <translation>پوشه بسته دوره را انتخاب کنید، یا آن را روی این پنجره رها کنید.</translation>
    </message>
    <message>
        <source>Choose Course Package</source>
        <translation>انتخاب پوشه بسته دوره</translation>
    </message>
    <message>
        <source>Adding Course</source>
        <translation>در حال افزودن دوره</translation>
    </message>
    <message>
        <source>Copying %1 of %2 MB.</source>
        <translation>در حال کپی فایل‌های دوره: %1 از %2 مگابایت.</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>انصراف</translation>
    </message>
    <message>
        <source>Close</source>
        <translation>بستن</translation>
    </message>
    <message>
        <source>Course Damaged.</source>
        <translation>این پوشه بسته دوره نیست یا بسته آسیب دیده است. هیچ تغییری داده نشد.</translation>
    </message>
    <message>
        <source>Course Newer %1 %2.</source>
        <translation>نسخه جدیدتری از این دوره در کتابخانه هست (نسخه %1؛ نسخه بسته %2 است). هیچ تغییری داده نشد.</translation>
    </message>
    <message>
        <source>Course Copy Failed.</source>
        <translation>فایل‌های دوره کپی نشدند. چیزی به کتابخانه افزوده نشد.</translation>
    </message>
    <message>
        <source>Course Store Failed.</source>
        <translation>دوره در کتابخانه ذخیره نشد. هیچ تغییری داده نشد.</translation>
    </message>
    <message>
        <source>Checking Course.</source>
        <translation>در حال بررسی بسته دوره…</translation>
    </message>
    <message>
        <source>Course Same Version %1.</source>
        <translation>همین نسخه از دوره (نسخه %1) در کتابخانه هست. چیزی کپی نشد.</translation>
    </message>
    <message>
        <source>Course Token Changed.</source>
        <translation>این بسته کلید دانلود دیگری برای گروه دوره می‌دهد و نسخه جدیدتر دوره‌ای از کتابخانه نیست. هیچ تغییری داده نشد.</translation>
    </message>
    <message>
        <source>Course No Space %1 %2.</source>
        <translation>فضای خالی برای فایل‌های دوره کافی نیست (%1 مگابایت لازم است، %2 مگابایت خالی است). هیچ تغییری داده نشد.</translation>
    </message>
    <message>
        <source>Course Skipped.</source>
        <translation>دوره افزوده شد. چند مورد از بسته کنار گذاشته شد، چون پیوند یا فایل معمولی نیستند:</translation>
    </message>
</context>
<context>
    <name>Downloader</name>
    <message>
        <source>Error %1 while downloading from %2</source>
        <translation>خطای %1 هنگام دانلود از %2</translation>
    </message>
</context>
<context>
    <name>MError</name>
    <message>
        <source>Redownload</source>
        <translation>دانلود مجدد</translation>
    </message>
    <message>
        <source>Retry</source>
        <translation>تلاش مجدد</translation>
    </message>
    <message>
        <source>Go to Exam</source>
        <translation>رفتن به آزمون</translation>
    </message>
    <message>
        <source>Support</source>
        <translation>پشتیبانی بسته</translation>
    </message>
    <message>
        <source>App DL</source>
        <translation>دانلود نسخه جدید</translation>
    </message>
    <message>
        <source>Err Help</source>
        <translation>راهنمای خطا</translation>
    </message>
    <message>
        <source>App UpNew.</source>
        <translation>نسخه جدید برنامه در دسترس است.</translation>
    </message>
    <message>
        <source>App Aduio %1.</source>
        <translation>خطای %1 در پخش صدا.</translation>
    </message>
    <message>
        <source>App Exam.</source>
        <translation>شما در آزمون پیش‌نیاز این بخش قبول نشده‌اید.</translation>
    </message>
    <message>
        <source>File Open %1.</source>
        <translation>هنگام باز کردن فایل خطای %1 رخ داد.</translation>
    </message>
    <message>
        <source>File Read %1.</source>
        <translation>هنگام خواندن فایل خطای %1 رخ داد.</translation>
    </message>
    <message>
        <source>File Write %1.</source>
        <translation>هنگام نوشتن فایل خطای %1 رخ داد.</translation>
    </message>
    <message>
        <source>File Space %1 &lt; %2.</source>
        <translation>دست‌کم %2 مگابایت از فضای درایو %1 را آزاد کنید.</translation>
    </message>
    <message>
        <source>App UpReq.</source>
        <translation>این نسخه از برنامه دیگر پشتیبانی نمی‌شود، لطفاً نسخه جدید را دانلود و نصب کنید.</translation>
    </message>
    <message>
        <source>DL Unknown.</source>
        <translation>این فایل توسط ناشر روی سرور بارگذاری نشده یا از آن حذف شده است.</translation>
    </message>
    <message>
        <source>DL UpReq.</source>
        <translation>پخش این فایل به نسخه جدیدتری از برنامه نیاز دارد.</translation>
    </message>
    <message>
        <source>DL Incomplete.</source>
        <translation>بارگذاری این فایل هنوز کامل نشده است.</translation>
    </message>
    <message>
        <source>DL Mismatch.</source>
        <translation>بخشی از این فایل که روی دیسک شماست با فایل روی سرور یکی نیست. آن را دوباره دانلود کنید.</translation>
    </message>
    <message>
        <source>DL Server.</source>
        <translation>سرور دانلود نتوانست این فایل را بفرستد. لطفاً بعداً دوباره تلاش کنید.</translation>
    </message>
    <message>
        <source>DL Expired.</source>
        <translation>دانلود برای این حساب کاربری محدود شده است. برای اطلاعات بیشتر با پشتیبانی تماس بگیرید.</translation>
    </message>
    <message>
        <source>DL Limited.</source>
        <translation>دسترسی به این مطلب به یکی از دلایل قبول نشدن در آزمون پیش‌نیاز، پرداخت نشدن اقساط یا... ممکن نیست. برای اطلاعات بیشتر با پشتیبانی تماس بگیرید.</translation>
    </message>
    <message>
        <source>App Play %1.</source>
        <translation>هنگام پخش فایل خطای %1 رخ داد.</translation>
    </message>
    <message>
        <source>Unknown Error %1-%2.</source>
        <translation>خطای ناشناخته %1-%2 رخ داد.</translation>
    </message>
</context>
<context>
    <name>MExam</name>
    <message>
        <source>End Exam</source>
        <translation>پایان آزمون</translation>
    </message>
    <message>
        <source>Start Exam</source>
        <translation>شروع آزمون</translation>
    </message>
    <message>
        <source>Time left</source>
        <translation>زمان باقی‌مانده</translation>
    </message>
    <message>
        <source>Time until the exam can be taken again</source>
        <translation>زمان تا شرکت مجدد در آزمون</translation>
    </message>
</context>
<context>
    <name>MLoad</name>
    <message>
        <source>Network Help</source>
        <translation>راهنمای شبکه</translation>
    </message>
</context>
<context>
    <name>QObject</name>
    <message>
        <source>direction</source>
        <translation>rtl</translation>
    </message>
    <message>
        <source>Close APP</source>
        <translation>بستن برنامه</translation>
    </message>
    <message>
        <source>DbErr.</source>
        <translation>پایگاه داده برنامه باز یا ایجاد نشد.</translation>
    </message>
</context>
<context>
    <name>SCourse</name>
    <message>
        <source>Back to Courses</source>
        <translation>بازگشت به دوره‌ها</translation>
    </message>
    <message>
        <source>Search</source>
        <translation>جستجو</translation>
    </message>
    <message>
        <source>Close Search</source>
        <translation>بستن جستجو</translation>
    </message>
</context>
<context>
    <name>SCourses</name>
    <message>
        <source>Back to Courses</source>
        <translation>بازگشت به دوره‌ها</translation>
    </message>
    <message>
        <source>Search</source>
        <translation>جستجو</translation>
    </message>
    <message>
        <source>Close Search</source>
        <translation>بستن جستجو</translation>
    </message>
    <message>
        <source>Scheduled Downloads</source>
        <translation>دانلودهای زمان‌بندی‌شده</translation>
    </message>
    <message>
        <source>Settings</source>
        <translation>تنظیمات</translation>
    </message>
    <message>
        <source>Courses List</source>
        <translation>فهرست دوره‌ها</translation>
    </message>
</context>
<context>
    <name>SDownloads</name>
    <message>
        <source>Back to Courses</source>
        <translation>بازگشت به دوره‌ها</translation>
    </message>
    <message>
        <source>Download List</source>
        <translation>لیست دانلود</translation>
    </message>
    <message>
        <source>Reset Errors</source>
        <translation>بازنشانی خطاها</translation>
    </message>
    <message>
        <source>Pause/Download</source>
        <translation>توقف/دانلود</translation>
    </message>
    <message>
        <source>Downloads Help</source>
        <translation>راهنمای دانلود</translation>
    </message>
    <message>
        <source>Downloads Off.</source>
        <translation>&lt;div style="margin-bottom:2px;"&gt;&lt;b&gt;دانلود زمان‌بندی‌شده غیرفعال است.&lt;/b&gt;&lt;/div&gt;
&lt;div&gt;برای فعال کردن دانلود زمان‌بندی‌شده، ساعت شروع و پایان دانلود را در تنظیمات برنامه تعیین کنید.&lt;/div&gt;</translation>
    </message>
    <message>
        <source>Downloads Empty.</source>
        <translation>&lt;div style="margin-bottom:2px;"&gt;&lt;b&gt;هیچ فایلی به لیست دانلود اضافه نشده است.&lt;/b&gt;&lt;/div&gt;
&lt;div&gt;برای افزودن فایل به لیست دانلود، روی آن راست‌کلیک کرده و «افزودن به لیست دانلود» را انتخاب کنید.&lt;/div&gt;</translation>
    </message>
    <message>
        <source>Delete</source>
        <translation>حذف از دانلود</translation>
    </message>
    <message>
        <source>File Space.</source>
        <translation>فضای کافی برای ذخیره فایل روی دیسک وجود نداشت.</translation>
    </message>
    <message>
        <source>File Open %1.</source>
        <translation>هنگام باز کردن فایل خطای %1 رخ داد.</translation>
    </message>
    <message>
        <source>File Write %1.</source>
        <translation>هنگام نوشتن فایل خطای %1 رخ داد.</translation>
    </message>
    <message>
        <source>DL Expired.</source>
        <translation>دانلود برای این حساب کاربری محدود شده است. برای اطلاعات بیشتر با پشتیبانی تماس بگیرید.</translation>
    </message>
    <message>
        <source>DL Limited.</source>
        <translation>دسترسی به این مطلب به یکی از دلایل قبول نشدن در آزمون پیش‌نیاز، پرداخت نشدن اقساط یا... ممکن نیست. برای اطلاعات بیشتر با پشتیبانی تماس بگیرید.</translation>
    </message>
</context>
<context>
    <name>SSettings</name>
    <message>
        <source>Back to Courses</source>
        <translation>بازگشت به دوره‌ها</translation>
    </message>
    <message>
        <source>Settings</source>
        <translation>تنظیمات</translation>
    </message>
    <message>
        <source>Settings Help</source>
        <translation>راهنمای تنظیمات</translation>
    </message>
    <message>
        <source>Caption Settings</source>
        <translation>تنظیمات زیرنویس</translation>
    </message>
    <message>
        <source>Caption Size</source>
        <translation>اندازهٔ زیرنویس</translation>
    </message>
    <message>
        <source>Small</source>
        <translation>کوچک</translation>
    </message>
    <message>
        <source>Large</source>
        <translation>بزرگ</translation>
    </message>
    <message>
        <source>Caption Background</source>
        <translation>پس‌زمینهٔ زیرنویس</translation>
    </message>
    <message>
        <source>General Settings</source>
        <translation>تنظیمات عمومی</translation>
    </message>
    <message>
        <source>Language</source>
        <translation>زبان</translation>
    </message>
    <message>
        <source>Continue Playback</source>
        <translation>ادامه پخش از آخرین موقعیت هنگام شروع ویدیو</translation>
    </message>
    <message>
        <source>Pause on Focus Lost</source>
        <translation>توقف و ادامه پخش با تغییر تمرکز پنجره</translation>
    </message>
    <message>
        <source>Night Download</source>
        <translation>دانلود شبانه</translation>
    </message>
    <message>
        <source>From</source>
        <translation>از ساعت</translation>
    </message>
    <message>
        <source>Till</source>
        <translation>تا ساعت</translation>
    </message>
    <message>
        <source>Off</source>
        <translation>خاموش</translation>
    </message>
    <message>
        <source>Dl Warn.</source>
        <translation>برنامه باید در این بازه زمانی باز باشد.</translation>
    </message>
    <message>
        <source>Network Settings</source>
        <translation>تنظیمات شبکه</translation>
    </message>
    <message>
        <source>Buffer</source>
        <translation>بافر</translation>
    </message>
    <message>
        <source>Download Low Complexity File</source>
        <translation>دانلود فایل کم‌حجم</translation>
    </message>
    <message>
        <source>Video Settings</source>
        <translation>تنظیمات ویدیو</translation>
    </message>
    <message>
        <source>Render Video Using GPU</source>
        <translation>نمایش ویدیو با پردازنده گرافیکی</translation>
    </message>
    <message>
        <source>Quality</source>
        <translation>کیفیت</translation>
    </message>
    <message>
        <source>High</source>
        <translation>بالا</translation>
    </message>
    <message>
        <source>Medium</source>
        <translation>متوسط</translation>
    </message>
    <message>
        <source>Low</source>
        <translation>پایین</translation>
    </message>
    <message>
        <source>Audio Settings</source>
        <translation>تنظیمات صدا</translation>
    </message>
    <message>
        <source>Device</source>
        <translation>خروجی</translation>
    </message>
    <message>
        <source>Sample Type</source>
        <translation>نوع نمونه</translation>
    </message>
    <message>
        <source>Sample Rate</source>
        <translation>نرخ نمونه‌برداری</translation>
    </message>
    <message>
        <source>Mono Audio</source>
        <translation>صدای تک‌کاناله</translation>
    </message>
    <message>
        <source>Amplify Audio</source>
        <translation>تقویت صدا</translation>
    </message>
    <message>
        <source>Reset Database</source>
        <translation>بازنشانی پایگاه داده برنامه</translation>
    </message>
    <message>
        <source>Reset Database?</source>
        <translation>بازنشانی برنامه همه دوره‌های ثبت‌شده را حذف می‌کند، اما فایل‌ها را حذف نمی‌کند. آیا از بازنشانی برنامه مطمئن هستید؟</translation>
    </message>
    <message>
        <source>Reset the database</source>
        <translation>بازنشانی پایگاه داده</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>انصراف</translation>
    </message>
    <message>
        <source>Language Change Restart.</source>
        <translation>زبان برنامه پس از راه‌اندازی مجدد تغییر می‌کند. برنامه اکنون دوباره راه‌اندازی شود؟</translation>
    </message>
    <message>
        <source>Later</source>
        <translation>بعداً</translation>
    </message>
    <message>
        <source>Restart</source>
        <translation>راه‌اندازی مجدد</translation>
    </message>
    <message>
        <source>Rewind After Pause</source>
        <translation>بازگشت چند ثانیه به عقب پس از مکث طولانی</translation>
    </message>
</context>
<context>
    <name>WContent</name>
    <message>
        <source>Passed</source>
        <translation>قبول</translation>
    </message>
    <message>
        <source>Failed</source>
        <translation>مردود</translation>
    </message>
</context>
<context>
    <name>WCourse</name>
    <message>
        <source>Support Page</source>
        <translation>صفحه پشتیبانی بسته</translation>
    </message>
    <message>
        <source>Download Page</source>
        <translation>صفحه دانلود</translation>
    </message>
    <message>
        <source>Show Storage Location</source>
        <translation>نمایش محل ذخیره</translation>
    </message>
    <message>
        <source>Change Storage Location</source>
        <translation>تغییر محل ذخیره</translation>
    </message>
    <message>
        <source>Copy</source>
        <translation>کپی</translation>
    </message>
    <message>
        <source>Choose New Location</source>
        <translation>انتخاب محل جدید</translation>
    </message>
    <message>
        <source>Delete Files</source>
        <translation>حذف فایل‌ها</translation>
    </message>
    <message>
        <source>Delete Course</source>
        <translation>حذف دوره</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>انصراف</translation>
    </message>
    <message>
        <source>Delete %1 Files?</source>
        <translation>آیا مطمئن هستید که می‌خواهید فایل‌های %1 را حذف کنید؟</translation>
    </message>
    <message>
        <source>Delete %1 Course?</source>
        <translation>حذف دوره فایل‌های آن را حذف نمی‌کند. آیا مطمئن هستید که می‌خواهید %1 را حذف کنید؟</translation>
    </message>
    <message>
        <source>Progress Weighting.</source>
        <translation>میزان پیشرفت: هر درس به اندازه مدتش و هر آزمون معادل پنج دقیقه درس حساب می‌شود.</translation>
    </message>
    <message>
        <source>Continue: %1</source>
        <translation>ادامه: %1</translation>
    </message>
    <message>
        <source>%1% done</source>
        <translation>%1٪ انجام‌شده</translation>
    </message>
</context>
<context>
    <name>WDialog</name>
    <message>
        <source>Close</source>
        <translation>بستن</translation>
    </message>
</context>
<context>
    <name>WDownload</name>
    <message>
        <source>Delete</source>
        <translation>حذف از دانلود</translation>
    </message>
    <message>
        <source>Delete %1</source>
        <translation>حذف %1</translation>
    </message>
    <message>
        <source>File Space.</source>
        <translation>فضای کافی برای ذخیره فایل روی دیسک وجود نداشت.</translation>
    </message>
    <message>
        <source>File Open %1.</source>
        <translation>هنگام باز کردن فایل خطای %1 رخ داد.</translation>
    </message>
    <message>
        <source>File Write %1.</source>
        <translation>هنگام نوشتن فایل خطای %1 رخ داد.</translation>
    </message>
    <message>
        <source>DL Expired.</source>
        <translation>دانلود برای این حساب کاربری محدود شده است. برای اطلاعات بیشتر با پشتیبانی تماس بگیرید.</translation>
    </message>
    <message>
        <source>DL Limited.</source>
        <translation>دسترسی به این مطلب به یکی از دلایل قبول نشدن در آزمون پیش‌نیاز، پرداخت نشدن اقساط یا... ممکن نیست. برای اطلاعات بیشتر با پشتیبانی تماس بگیرید.</translation>
    </message>
</context>
<context>
    <name>WFoot</name>
    <message>
        <source>Play/Pause</source>
        <translation>پخش/توقف</translation>
    </message>
    <message>
        <source>Open Sidebar</source>
        <translation>باز کردن نوار کناری</translation>
    </message>
    <message>
        <source>Captions (C)</source>
        <translation>زیرنویس (C)</translation>
    </message>
</context>
<context>
    <name>WGain</name>
    <message>
        <source>Mute/Unmute</source>
        <translation>بی‌صدا/با صدا</translation>
    </message>
</context>
<context>
    <name>WHead</name>
    <message>
        <source>Always on Top</source>
        <translation>همیشه در بالا</translation>
    </message>
    <message>
        <source>Minimize</source>
        <translation>کوچک کردن</translation>
    </message>
    <message>
        <source>Maximize</source>
        <translation>بزرگ کردن</translation>
    </message>
    <message>
        <source>Normalize</source>
        <translation>اندازه عادی</translation>
    </message>
    <message>
        <source>Full Screen</source>
        <translation>تمام صفحه</translation>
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
        <translation>نمایش/پنهان کردن نوار کناری</translation>
    </message>
</context>
<context>
    <name>WMedia</name>
    <message>
        <source>Add to Download List</source>
        <translation>افزودن به لیست دانلود</translation>
    </message>
    <message>
        <source>Delete File</source>
        <translation>حذف فایل</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>انصراف</translation>
    </message>
    <message>
        <source>Delete %1 File?</source>
        <translation>آیا مطمئن هستید که می‌خواهید فایل‌های %1 را حذف کنید؟</translation>
    </message>
</context>
<context>
    <name>WPane</name>
    <message>
        <source>Back to Courses</source>
        <translation>بازگشت به دوره‌ها</translation>
    </message>
    <message>
        <source>Search</source>
        <translation>جستجو</translation>
    </message>
    <message>
        <source>Close Search</source>
        <translation>بستن جستجو</translation>
    </message>
</context>
<context>
    <name>WResume</name>
    <message>
        <source>Continue at %1</source>
        <translation>ادامه از %1</translation>
    </message>
    <message>
        <source>Dismiss</source>
        <translation>بستن</translation>
    </message>
</context>
<context>
    <name>WSPane</name>
    <message>
        <source>Search</source>
        <translation>جستجو</translation>
    </message>
    <message>
        <source>Close Search</source>
        <translation>بستن جستجو</translation>
    </message>
</context>
<context>
    <name>WSegHead</name>
    <message>
        <source>%1 of %2 done</source>
        <translation>%1 از %2 انجام‌شده</translation>
    </message>
</context>
<context>
    <name>WShare</name>
    <message>
        <source>%1% watched</source>
        <translation>%1٪ دیده‌شده</translation>
    </message>
</context>
<context>
    <name>WSide</name>
    <message>
        <source>No Courses.</source>
        <translation>هنوز دوره‌ای در کتابخانه شما نیست.</translation>
    </message>
    <message>
        <source>Scheduled Downloads</source>
        <translation>دانلودهای زمان‌بندی‌شده</translation>
    </message>
    <message>
        <source>Settings</source>
        <translation>تنظیمات</translation>
    </message>
    <message>
        <source>Close Course First.</source>
        <translation>پیش از افزودن دوره دیگر، دوره باز را ببندید.</translation>
    </message>
    <message>
        <source>Close</source>
        <translation>بستن</translation>
    </message>
</context>
<context>
    <name>Win</name>
    <message>
        <source>Understand</source>
        <translation>متوجه شدم</translation>
    </message>
    <message>
        <source>Rate Computation.</source>
        <translation>افزایش سرعت پخش، بار پردازشی را به همان نسبت افزایش می‌دهد و در دستگاه‌هایی با پردازنده ضعیف ممکن است باعث قطع شدن پخش شود.</translation>
    </message>
    <message>
        <source>Exam Active.</source>
        <translation>آزمون هنوز تمام نشده است.</translation>
    </message>
    <message>
        <source>Reset APP</source>
        <translation>بازنشانی برنامه</translation>
    </message>
    <message>
        <source>DB %1 Error.</source>
        <translation>هنگام دسترسی به پایگاه داده خطای %1 رخ داد. اگر تکرار شد، برنامه را بازنشانی کنید.</translation>
    </message>
</context>
<context>
    <name>WinCaptions</name>
    <message>
        <source>Captions (C)</source>
        <translation>زیرنویس (C)</translation>
    </message>
    <message>
        <source>The captions could not be fetched: %1</source>
        <translation>زیرنویس دریافت نشد: %1</translation>
    </message>
    <message>
        <source>The captions are being fetched.</source>
        <translation>زیرنویس در حال دریافت است.</translation>
    </message>
    <message>
        <source>The captions file is missing.</source>
        <translation>فایل زیرنویس پیدا نشد.</translation>
    </message>
    <message>
        <source>The captions could not be read: %1</source>
        <translation>زیرنویس خوانده نشد: %1</translation>
    </message>
    <message>
        <source>the file is larger than %1 MiB</source>
        <translation>حجم فایل بیش از %1 مگابایت است</translation>
    </message>
    <message>
        <source>the file is not valid UTF-8 text</source>
        <translation>فایل متن UTF-8 معتبری نیست</translation>
    </message>
    <message>
        <source>the file is not a WebVTT caption file</source>
        <translation>فایل، فایل زیرنویس WebVTT نیست</translation>
    </message>
    <message>
        <source>the file cannot be opened</source>
        <translation>فایل باز نمی‌شود</translation>
    </message>
    <message>
        <source>The captions file holds no captions.</source>
        <translation>فایل زیرنویس هیچ زیرنویسی ندارد.</translation>
    </message>
    <message>
        <source>This lesson has no captions.</source>
        <translation>این درس زیرنویس ندارد.</translation>
    </message>
    <message>
        <source>Captions: %1 (C)</source>
        <translation>زیرنویس: %1 (C)</translation>
    </message>
    <message>
        <source>Captions off</source>
        <translation>بدون زیرنویس</translation>
    </message>
</context>
</TS>
