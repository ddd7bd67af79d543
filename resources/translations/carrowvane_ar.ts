<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="ar" sourcelanguage="en">
<context>
    <name>CommandLine</name>
    <message>
        <source>Qt option, see the Qt documentation.</source>
        <translation>خيار من خيارات Qt، راجع توثيق Qt.</translation>
    </message>
    <message>
        <source>value</source>
        <extracomment>Stands for what follows an option on the command line: &quot;-style &lt;value&gt;&quot;</extracomment>
        <translation>قيمة</translation>
    </message>
    <message>
        <source>Try &apos;%1 --help&apos; for more information.</source>
        <translation>لمزيد من المعلومات، جرّب &apos;%1 --help&apos;.</translation>
    </message>
    <message>
        <source>Carrowvane Tray: the notification-area companion of Carrowvane robotic process automation.
Sign in to cloud workspaces, connect their robots and follow their logs.</source>
        <translation>Carrowvane Tray: رفيق منطقة الإشعارات لأتمتة العمليات الروبوتية من Carrowvane.
سجّل الدخول إلى مساحات العمل السحابية، وصِل روبوتاتها، وتابع سجلاتها.</translation>
    </message>
    <message>
        <source>Sign in to the stored workspaces and reconnect their robots, as at login. Only counts as the first argument.</source>
        <translation>يسجّل الدخول إلى مساحات العمل المحفوظة ويعيد توصيل روبوتاتها، كما يحدث عند تسجيل الدخول إلى النظام. لا يُعتدّ به إلا إذا جاء وسيطًا أول.</translation>
    </message>
    <message>
        <source>Unexpected argument &apos;%1&apos;.</source>
        <translation>وسيط غير متوقع &apos;%1&apos;.</translation>
    </message>
</context>
<context>
    <name>ConnectDialog</name>
    <message>
        <source>Not Found</source>
        <translation>لم يُعثر عليه</translation>
    </message>
    <message>
        <source>Cannot find &quot;%1&quot;.</source>
        <extracomment>%1 is the text the user searched the log for</extracomment>
        <translation>تعذّر العثور على «%1».</translation>
    </message>
    <message>
        <source>Lock Mode</source>
        <translation>وضع القفل</translation>
    </message>
    <message>
        <source>The robot has to be restarted in order to enable lock mode. Do you want to restart now?</source>
        <translation>يجب إعادة تشغيل الروبوت لتفعيل وضع القفل. هل تريد إعادة تشغيله الآن؟</translation>
    </message>
    <message>
        <source>The robot has to be restarted in order to disable lock mode. Do you want to restart now?</source>
        <translation>يجب إعادة تشغيل الروبوت لإلغاء وضع القفل. هل تريد إعادة تشغيله الآن؟</translation>
    </message>
    <message>
        <source>Remove Workspace</source>
        <translation>إزالة مساحة العمل</translation>
    </message>
    <message>
        <source>Workspace credentials and vault secrets will be removed from your machine. Do you want to continue?</source>
        <translation>ستُزال بيانات اعتماد مساحة العمل وأسرار الخزنة من جهازك. هل تريد المتابعة؟</translation>
    </message>
</context>
<context>
    <name>ConsoleModel</name>
    <message>
        <source>Not Saved</source>
        <translation>لم يُحفظ</translation>
    </message>
    <message>
        <source>Could not save the change to %1: %2. The file was left as it was.</source>
        <extracomment>%1 is the credentials file, %2 says why</extracomment>
        <translation>تعذّر حفظ التغيير في %1: %2. بقي الملف على حاله.</translation>
    </message>
</context>
<context>
    <name>CredentialStore</name>
    <message>
        <source>line %1, column %2: %3</source>
        <translation>السطر %1، العمود %2: %3</translation>
    </message>
    <message>
        <source>its workspaces repeat each other through aliases</source>
        <translation>مساحات العمل فيه يكرر بعضها بعضًا عبر أسماء مستعارة</translation>
    </message>
    <message>
        <source>it cannot be made private to its owner</source>
        <translation>لا يمكن جعله خاصًا بمالكه</translation>
    </message>
    <message>
        <source>it can neither be read nor moved aside</source>
        <translation>لا يمكن قراءته ولا نقله جانبًا</translation>
    </message>
    <message>
        <source>every name for a copy of it is taken</source>
        <translation>كل الأسماء الممكنة لنسخة منه مأخوذة</translation>
    </message>
    <message>
        <source>the present file cannot be read and cannot be kept aside (%1)</source>
        <translation>لا يمكن قراءة الملف الحالي ولا الاحتفاظ به جانبًا (%1)</translation>
    </message>
    <message>
        <source>its lock file is not a regular file</source>
        <translation>ملف القفل الخاص به ليس ملفًا عاديًا</translation>
    </message>
    <message>
        <source>another program keeps it locked</source>
        <translation>برنامج آخر يُبقيه مقفلًا</translation>
    </message>
    <message>
        <source>the stored credentials are not a map</source>
        <translation>بيانات الاعتماد المحفوظة ليست جدول مفاتيح وقيم</translation>
    </message>
    <message>
        <source>the stored entry of %1 is not a map</source>
        <translation>الإدخال المحفوظ لـ %1 ليس جدول مفاتيح وقيم</translation>
    </message>
    <message>
        <source>it is larger than %1 KiB</source>
        <translation>حجمه أكبر من %L1 KiB</translation>
    </message>
    <message>
        <source>it is not a regular file</source>
        <translation>ليس ملفًا عاديًا</translation>
    </message>
    <message>
        <source>it is a link to nothing</source>
        <translation>رابط لا يشير إلى شيء</translation>
    </message>
</context>
<context>
    <name>LockMarkers</name>
    <message>
        <source>the lock folder holds something else under its name</source>
        <translation>مجلد الأقفال يحوي شيئًا آخر بهذا الاسم</translation>
    </message>
</context>
<context>
    <name>LogPage</name>
    <message>
        <source>Search</source>
        <translation>بحث</translation>
    </message>
    <message>
        <source>Word match</source>
        <translation>مطابقة الكلمة كاملة</translation>
    </message>
    <message>
        <source>Case sensitive</source>
        <translation>مطابقة حالة الأحرف</translation>
    </message>
    <message>
        <source>Clear Logs</source>
        <translation>مسح السجلات</translation>
    </message>
    <message>
        <source>Log</source>
        <translation>السجل</translation>
    </message>
</context>
<context>
    <name>LogStore</name>
    <message numerus="yes">
        <source> … [%n more characters]</source>
        <extracomment>Ends a log line that was too long; %n counts the characters left out</extracomment>
        <translation>
            <numerusform> … [لا أحرف أخرى]</numerusform>
            <numerusform> … [حرف واحد آخر]</numerusform>
            <numerusform> … [حرفان آخران]</numerusform>
            <numerusform> … [%Ln أحرف أخرى]</numerusform>
            <numerusform> … [%Ln حرفًا آخر]</numerusform>
            <numerusform> … [%Ln حرف آخر]</numerusform>
        </translation>
    </message>
</context>
<context>
    <name>LogView</name>
    <message>
        <source>Copy</source>
        <translation>نسخ</translation>
    </message>
    <message>
        <source>Select All</source>
        <translation>تحديد الكل</translation>
    </message>
</context>
<context>
    <name>MessageDialogs</name>
    <message>
        <source>OK</source>
        <translation>حسنًا</translation>
    </message>
    <message>
        <source>Yes</source>
        <translation>نعم</translation>
    </message>
    <message>
        <source>No</source>
        <translation>لا</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>إلغاء</translation>
    </message>
</context>
<context>
    <name>NoRobotsPage</name>
    <message>
        <source>There are no robots connected.</source>
        <translation>لا توجد روبوتات متصلة.</translation>
    </message>
</context>
<context>
    <name>OfflinePage</name>
    <message>
        <source>This robot is currently offline.
Please connect it or select another one.</source>
        <translation>هذا الروبوت غير متصل حاليًا.
يُرجى توصيله أو اختيار روبوت آخر.</translation>
    </message>
    <message>
        <source>Connect</source>
        <translation>توصيل</translation>
    </message>
    <message>
        <source>Send crash dump report</source>
        <translation>إرسال تقرير الأعطال</translation>
    </message>
    <message>
        <source>Help us resolve issues when robot crashes</source>
        <translation>ساعدنا على حل المشكلات عند تعطّل الروبوت</translation>
    </message>
    <message>
        <source>Do not attach to designer</source>
        <translation>عدم الارتباط بالمصمم</translation>
    </message>
    <message>
        <source>You won&apos;t see the debug messages and the node colorings in the Flow Designer but robot speed will not be throttled</source>
        <translation>لن ترى رسائل التصحيح ولا تلوين العُقد في Flow Designer، لكن سرعة الروبوت لن تُقيَّد</translation>
    </message>
</context>
<context>
    <name>ProcHandler</name>
    <message>
        <source>Robot Connection</source>
        <translation>اتصال الروبوت</translation>
    </message>
    <message>
        <source>The robot you&apos;re attempting to connect is already connected. Please disconnect it first, or use the Admin Console&apos;s &apos;Robots&apos; screen to remotely force a disconnection before trying again.</source>
        <translation>الروبوت الذي تحاول توصيله متصل بالفعل. يُرجى قطع اتصاله أولًا، أو استخدام شاشة &apos;Robots&apos; في Admin Console لفرض قطع الاتصال عن بُعد قبل المحاولة مرة أخرى.</translation>
    </message>
    <message>
        <source>Output dropped while waiting for an answer: more than %1 MiB</source>
        <translation>أُسقط الإخراج أثناء انتظار إجابة: أكثر من %L1 MiB</translation>
    </message>
    <message>
        <source>A line of output longer than %1 MiB was cut; the rest of it was dropped</source>
        <translation>قُطع سطر إخراج أطول من %L1 MiB وأُسقط باقيه</translation>
    </message>
</context>
<context>
    <name>QGuiApplication</name>
    <message>
        <source>QT_LAYOUT_DIRECTION</source>
        <extracomment>Write &quot;RTL&quot; for a language written right to left, &quot;LTR&quot; otherwise</extracomment>
        <translation>RTL</translation>
    </message>
</context>
<context>
    <name>QObject</name>
    <message>
        <source>Carrowvane</source>
        <translation>Carrowvane</translation>
    </message>
    <message>
        <source>Carrowvane couldn&apos;t detect any system tray on this system.</source>
        <translation>لم يعثر Carrowvane على منطقة إشعارات في هذا النظام.</translation>
    </message>
</context>
<context>
    <name>RobotListModel</name>
    <message>
        <source>Unavailable</source>
        <extracomment>A robot row that no longer has its robot, read by a screen reader</extracomment>
        <translation>غير متاح</translation>
    </message>
    <message>
        <source>Connected</source>
        <translation>متصل</translation>
    </message>
    <message>
        <source>Connecting</source>
        <translation>جارٍ الاتصال</translation>
    </message>
    <message>
        <source>Offline</source>
        <translation>غير متصل</translation>
    </message>
    <message>
        <source>locked</source>
        <extracomment>A robot in lock mode, read after its state: &quot;Connected, locked&quot;</extracomment>
        <translation>مقفل</translation>
    </message>
    <message>
        <source>1 new message</source>
        <translation>رسالة جديدة واحدة</translation>
    </message>
    <message numerus="yes">
        <source>%n new messages</source>
        <translation>
            <numerusform>لا رسائل جديدة</numerusform>
            <numerusform>رسالة جديدة واحدة</numerusform>
            <numerusform>رسالتان جديدتان</numerusform>
            <numerusform>%Ln رسائل جديدة</numerusform>
            <numerusform>%Ln رسالة جديدة</numerusform>
            <numerusform>%Ln رسالة جديدة</numerusform>
        </translation>
    </message>
    <message>
        <source>, </source>
        <extracomment>Separates the parts of a robot&apos;s state read by a screen reader: &quot;Connected, locked&quot;</extracomment>
        <translation>، </translation>
    </message>
    <message>
        <source>ROBOTS</source>
        <extracomment>The heading of the robots column, in capitals where the script has them</extracomment>
        <translation>الروبوتات</translation>
    </message>
    <message>
        <source>Robots</source>
        <translation>الروبوتات</translation>
    </message>
    <message>
        <source>Connect</source>
        <extracomment>The row that stands in for a robot that is gone: choosing it connects</extracomment>
        <translation>توصيل</translation>
    </message>
</context>
<context>
    <name>RobotTree</name>
    <message>
        <source>Robots</source>
        <translation>الروبوتات</translation>
    </message>
    <message>
        <source>Connect All</source>
        <translation>توصيل الكل</translation>
    </message>
    <message>
        <source>Disconnect All</source>
        <translation>قطع اتصال الكل</translation>
    </message>
    <message>
        <source>Connect</source>
        <translation>توصيل</translation>
    </message>
    <message>
        <source>Logs</source>
        <translation>السجلات</translation>
    </message>
    <message>
        <source>Clear</source>
        <extracomment>Clears a robot&apos;s log</extracomment>
        <translation>مسح</translation>
    </message>
    <message>
        <source>Disconnect</source>
        <translation>قطع الاتصال</translation>
    </message>
    <message>
        <source>Unlock</source>
        <translation>إلغاء القفل</translation>
    </message>
    <message>
        <source>Lock</source>
        <translation>قفل</translation>
    </message>
</context>
<context>
    <name>SignInPage</name>
    <message>
        <source>Workspace</source>
        <translation>مساحة العمل</translation>
    </message>
    <message>
        <source>Enter your workspace</source>
        <translation>أدخل مساحة العمل</translation>
    </message>
    <message>
        <source>your_workspace.%1</source>
        <extracomment>An example of what goes in the field: a workspace&apos;s name, a dot and the cloud&apos;s domain (%1)</extracomment>
        <translation>مساحة_عملك.%1</translation>
    </message>
    <message>
        <source>Username</source>
        <translation>اسم المستخدم</translation>
    </message>
    <message>
        <source>Enter your email</source>
        <translation>أدخل بريدك الإلكتروني</translation>
    </message>
    <message>
        <source>Password</source>
        <translation>كلمة المرور</translation>
    </message>
    <message>
        <source>Enter your password</source>
        <translation>أدخل كلمة المرور</translation>
    </message>
    <message>
        <source>Sign In</source>
        <translation>تسجيل الدخول</translation>
    </message>
</context>
<context>
    <name>StatusDialog</name>
    <message>
        <source>Carrowvane Connect ( your_workspace.carrowvane.cloud )</source>
        <translation>Carrowvane Connect ( مساحة_عملك.carrowvane.cloud )</translation>
    </message>
    <message>
        <source>Current State:</source>
        <translation>الحالة الحالية:</translation>
    </message>
    <message>
        <source>Connecting</source>
        <translation>جارٍ الاتصال</translation>
    </message>
    <message>
        <source>Disconnect</source>
        <translation>قطع الاتصال</translation>
    </message>
    <message>
        <source>Logs</source>
        <translation>السجلات</translation>
    </message>
    <message>
        <source>Clear</source>
        <translation>مسح</translation>
    </message>
    <message>
        <source>Hide</source>
        <translation>إخفاء</translation>
    </message>
    <message>
        <source>Disconnected</source>
        <translation>انقطع الاتصال</translation>
    </message>
    <message>
        <source>Connected</source>
        <translation>متصل</translation>
    </message>
    <message>
        <source>Failed</source>
        <translation>فشل</translation>
    </message>
    <message>
        <source>Running flow</source>
        <translation>جارٍ تشغيل التدفق</translation>
    </message>
    <message>
        <source>Waiting Input</source>
        <translation>بانتظار الإدخال</translation>
    </message>
    <message>
        <source>Waiting Selection</source>
        <translation>بانتظار الاختيار</translation>
    </message>
    <message>
        <source>%1 Robot: %2</source>
        <extracomment>%1 is the window&apos;s title so far, %2 the robot&apos;s name</extracomment>
        <translation>%1 الروبوت: %2</translation>
    </message>
</context>
<context>
    <name>Titlebar</name>
    <message>
        <source>Minimize</source>
        <translation>تصغير</translation>
    </message>
    <message>
        <source>Maximize</source>
        <translation>تكبير</translation>
    </message>
    <message>
        <source>Close</source>
        <translation>إغلاق</translation>
    </message>
</context>
<context>
    <name>Tray</name>
    <message>
        <source>Close</source>
        <translation>إغلاق</translation>
    </message>
    <message>
        <source>Carrowvane</source>
        <translation>Carrowvane</translation>
    </message>
    <message>
        <source>&amp;Get Logs</source>
        <translation>&amp;جلب السجلات</translation>
    </message>
    <message>
        <source>&amp;Auto-Start</source>
        <translation>&amp;التشغيل التلقائي</translation>
    </message>
    <message>
        <source>&amp;Do not Auto-Start</source>
        <translation>&amp;عدم التشغيل التلقائي</translation>
    </message>
    <message>
        <source>&amp;Open</source>
        <translation>&amp;فتح</translation>
    </message>
    <message>
        <source>&amp;Quit</source>
        <translation>&amp;خروج</translation>
    </message>
    <message>
        <source>Settings</source>
        <translation>الإعدادات</translation>
    </message>
    <message>
        <source>Carrowvane could not add itself to the programs that start at login.</source>
        <translation>تعذّر على Carrowvane إضافة نفسه إلى البرامج التي تبدأ عند تسجيل الدخول.</translation>
    </message>
    <message>
        <source>Carrowvane could not remove itself from the programs that start at login.</source>
        <translation>تعذّر على Carrowvane إزالة نفسه من البرامج التي تبدأ عند تسجيل الدخول.</translation>
    </message>
    <message>
        <source>Auto-Start</source>
        <translation>التشغيل التلقائي</translation>
    </message>
    <message>
        <source>Robot connected to %1</source>
        <extracomment>%1 is the workspace&apos;s name</extracomment>
        <translation>تم توصيل روبوت بـ %1</translation>
    </message>
    <message>
        <source>Notify when a robot disconnects</source>
        <translation>الإشعار عند انقطاع اتصال روبوت</translation>
    </message>
</context>
<context>
    <name>TrayGlance</name>
    <message>
        <source>no robots connected</source>
        <translation>لا روبوتات متصلة</translation>
    </message>
    <message>
        <source>1 robot connected</source>
        <translation>روبوت واحد متصل</translation>
    </message>
    <message numerus="yes">
        <source>%n robots connected</source>
        <translation>
            <numerusform>لا روبوتات متصلة</numerusform>
            <numerusform>روبوت واحد متصل</numerusform>
            <numerusform>روبوتان متصلان</numerusform>
            <numerusform>%Ln روبوتات متصلة</numerusform>
            <numerusform>%Ln روبوتًا متصلًا</numerusform>
            <numerusform>%Ln روبوت متصل</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n connecting</source>
        <comment>robots</comment>
        <extracomment>Parts of the tray&apos;s tool tip, after &quot;2 robots connected&quot;: robots on their way</extracomment>
        <translation>
            <numerusform>لا روبوتات قيد الاتصال</numerusform>
            <numerusform>روبوت واحد قيد الاتصال</numerusform>
            <numerusform>روبوتان قيد الاتصال</numerusform>
            <numerusform>%Ln روبوتات قيد الاتصال</numerusform>
            <numerusform>%Ln روبوتًا قيد الاتصال</numerusform>
            <numerusform>%Ln روبوت قيد الاتصال</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n disconnected</source>
        <comment>robots</comment>
        <extracomment>Robots that dropped</extracomment>
        <translation>
            <numerusform>لا روبوتات منقطعة</numerusform>
            <numerusform>روبوت واحد منقطع</numerusform>
            <numerusform>روبوتان منقطعان</numerusform>
            <numerusform>%Ln روبوتات منقطعة</numerusform>
            <numerusform>%Ln روبوتًا منقطعًا</numerusform>
            <numerusform>%Ln روبوت منقطع</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n signing in</source>
        <comment>workspaces</comment>
        <translation>
            <numerusform>لا عمليات تسجيل دخول جارية</numerusform>
            <numerusform>عملية تسجيل دخول واحدة جارية</numerusform>
            <numerusform>عمليتا تسجيل دخول جاريتان</numerusform>
            <numerusform>%Ln عمليات تسجيل دخول جارية</numerusform>
            <numerusform>%Ln عملية تسجيل دخول جارية</numerusform>
            <numerusform>%Ln عملية تسجيل دخول جارية</numerusform>
        </translation>
    </message>
    <message>
        <source>signing in</source>
        <translation>جارٍ تسجيل الدخول</translation>
    </message>
    <message numerus="yes">
        <source>%n sign-ins failed</source>
        <translation>
            <numerusform>لم تفشل أي عملية تسجيل دخول</numerusform>
            <numerusform>فشلت عملية تسجيل دخول واحدة</numerusform>
            <numerusform>فشلت عمليتا تسجيل دخول</numerusform>
            <numerusform>فشلت %Ln عمليات تسجيل دخول</numerusform>
            <numerusform>فشلت %Ln عملية تسجيل دخول</numerusform>
            <numerusform>فشلت %Ln عملية تسجيل دخول</numerusform>
        </translation>
    </message>
    <message>
        <source>sign-in failed</source>
        <translation>فشل تسجيل الدخول</translation>
    </message>
    <message>
        <source>Robot</source>
        <extracomment>Stands for a robot without a name</extracomment>
        <translation>روبوت</translation>
    </message>
    <message>
        <source>Workspace</source>
        <extracomment>Stands for a workspace without a name</extracomment>
        <translation>مساحة العمل</translation>
    </message>
    <message>
        <source>%1 in %2</source>
        <extracomment>A robot (%1) in its workspace (%2)</extracomment>
        <translation>%1 في %2</translation>
    </message>
    <message>
        <source>Robot disconnected</source>
        <translation>انقطع اتصال روبوت</translation>
    </message>
    <message>
        <source>, </source>
        <extracomment>Separates the names of robots in a list</extracomment>
        <translation>، </translation>
    </message>
    <message numerus="yes">
        <source>%1 and %n more</source>
        <extracomment>%1 names the first robots, %n counts the others</extracomment>
        <translation>
            <numerusform>%1</numerusform>
            <numerusform>%1 وروبوت آخر</numerusform>
            <numerusform>%1 وروبوتان آخران</numerusform>
            <numerusform>%1 و%Ln روبوتات أخرى</numerusform>
            <numerusform>%1 و%Ln روبوتًا آخر</numerusform>
            <numerusform>%1 و%Ln روبوت آخر</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%1 in %n workspaces</source>
        <extracomment>%1 names the robots</extracomment>
        <translation>
            <numerusform>%1</numerusform>
            <numerusform>%1 في مساحة عمل واحدة</numerusform>
            <numerusform>%1 في مساحتي عمل</numerusform>
            <numerusform>%1 في %Ln مساحات عمل</numerusform>
            <numerusform>%1 في %Ln مساحة عمل</numerusform>
            <numerusform>%1 في %Ln مساحة عمل</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n robots disconnected</source>
        <translation>
            <numerusform>لم ينقطع اتصال أي روبوت</numerusform>
            <numerusform>انقطع اتصال روبوت واحد</numerusform>
            <numerusform>انقطع اتصال روبوتين</numerusform>
            <numerusform>انقطع اتصال %Ln روبوتات</numerusform>
            <numerusform>انقطع اتصال %Ln روبوتًا</numerusform>
            <numerusform>انقطع اتصال %Ln روبوت</numerusform>
        </translation>
    </message>
    <message>
        <source>%1: %2</source>
        <extracomment>A workspace&apos;s name (%1) and its robots&apos; state (%2) in the tray&apos;s tool tip</extracomment>
        <translation>%1: %2</translation>
    </message>
    <message>
        <source>Not signed in</source>
        <translation>لم يتم تسجيل الدخول</translation>
    </message>
    <message numerus="yes">
        <source>and %n more workspaces</source>
        <translation>
            <numerusform>ولا مساحات عمل أخرى</numerusform>
            <numerusform>ومساحة عمل أخرى</numerusform>
            <numerusform>ومساحتا عمل أخريان</numerusform>
            <numerusform>و%Ln مساحات عمل أخرى</numerusform>
            <numerusform>و%Ln مساحة عمل أخرى</numerusform>
            <numerusform>و%Ln مساحة عمل أخرى</numerusform>
        </translation>
    </message>
</context>
<context>
    <name>TreeRowDelegate</name>
    <message>
        <source>Locked</source>
        <translation>مقفل</translation>
    </message>
    <message numerus="yes">
        <source>%n new messages</source>
        <translation>
            <numerusform>لا رسائل جديدة</numerusform>
            <numerusform>رسالة جديدة واحدة</numerusform>
            <numerusform>رسالتان جديدتان</numerusform>
            <numerusform>%Ln رسائل جديدة</numerusform>
            <numerusform>%Ln رسالة جديدة</numerusform>
            <numerusform>%Ln رسالة جديدة</numerusform>
        </translation>
    </message>
</context>
<context>
    <name>WorkspaceButton</name>
    <message numerus="yes">
        <source>%n new messages</source>
        <translation>
            <numerusform>لا رسائل جديدة</numerusform>
            <numerusform>رسالة جديدة واحدة</numerusform>
            <numerusform>رسالتان جديدتان</numerusform>
            <numerusform>%Ln رسائل جديدة</numerusform>
            <numerusform>%Ln رسالة جديدة</numerusform>
            <numerusform>%Ln رسالة جديدة</numerusform>
        </translation>
    </message>
</context>
<context>
    <name>WorkspaceSession</name>
    <message>
        <source>Workspace</source>
        <extracomment>The name a workspace shows until it has signed in</extracomment>
        <translation>مساحة العمل</translation>
    </message>
    <message>
        <source>The Carrowvane robot runner could not be started. Please reinstall Carrowvane.</source>
        <translation>تعذّر تشغيل مشغّل الروبوتات في Carrowvane. يُرجى إعادة تثبيت Carrowvane.</translation>
    </message>
    <message>
        <source>The Carrowvane agent could not be started. Please reinstall Carrowvane.</source>
        <translation>تعذّر تشغيل وكيل Carrowvane. يُرجى إعادة تثبيت Carrowvane.</translation>
    </message>
    <message>
        <source>The sign-in ended unexpectedly. Please try again.</source>
        <translation>انتهى تسجيل الدخول على نحو غير متوقع. يُرجى المحاولة مرة أخرى.</translation>
    </message>
    <message>
        <source>Connection failed</source>
        <translation>فشل الاتصال</translation>
    </message>
    <message>
        <source>Already connected</source>
        <translation>متصل بالفعل</translation>
    </message>
    <message>
        <source>This workspace is already connected.</source>
        <translation>مساحة العمل هذه متصلة بالفعل.</translation>
    </message>
    <message>
        <source>Please check your credentials and try again.</source>
        <translation>يُرجى التحقق من بيانات الاعتماد والمحاولة مرة أخرى.</translation>
    </message>
    <message>
        <source>Agent not started</source>
        <translation>لم يبدأ الوكيل</translation>
    </message>
    <message>
        <source>Lock Mode</source>
        <translation>وضع القفل</translation>
    </message>
    <message>
        <source>Lock mode could not be turned on: %1</source>
        <extracomment>%1 says why, e.g. &quot;Permission denied&quot;</extracomment>
        <translation>تعذّر تشغيل وضع القفل: %1</translation>
    </message>
    <message>
        <source>Lock mode could not be turned off: %1</source>
        <translation>تعذّر إيقاف وضع القفل: %1</translation>
    </message>
    <message>
        <source>Disconnected: the robot runner stopped unexpectedly.</source>
        <translation>انقطع الاتصال: توقف مشغّل الروبوتات على نحو غير متوقع.</translation>
    </message>
    <message>
        <source>Disconnected: the robot runner ended (exit code %1).</source>
        <translation>انقطع الاتصال: انتهى مشغّل الروبوتات (رمز الخروج %1).</translation>
    </message>
</context>
<context>
    <name>WorkspaceStrip</name>
    <message>
        <source>Add Workspace</source>
        <translation>إضافة مساحة عمل</translation>
    </message>
    <message numerus="yes">
        <source>%n new messages</source>
        <translation>
            <numerusform>لا رسائل جديدة</numerusform>
            <numerusform>رسالة جديدة واحدة</numerusform>
            <numerusform>رسالتان جديدتان</numerusform>
            <numerusform>%Ln رسائل جديدة</numerusform>
            <numerusform>%Ln رسالة جديدة</numerusform>
            <numerusform>%Ln رسالة جديدة</numerusform>
        </translation>
    </message>
    <message>
        <source>No new messages</source>
        <translation>لا رسائل جديدة</translation>
    </message>
    <message>
        <source>Sign Out</source>
        <translation>تسجيل الخروج</translation>
    </message>
    <message>
        <source>Remove</source>
        <translation>إزالة</translation>
    </message>
    <message>
        <source>WS</source>
        <extracomment>The letters on the button of a workspace not signed in yet: short for &quot;Workspace&quot;</extracomment>
        <translation>م ع</translation>
    </message>
</context>
</TS>
