<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="de" sourcelanguage="en">
<context>
    <name>CommandLine</name>
    <message>
        <source>Qt option, see the Qt documentation.</source>
        <translation>Qt-Option, siehe die Qt-Dokumentation.</translation>
    </message>
    <message>
        <source>value</source>
        <extracomment>Stands for what follows an option on the command line: &quot;-style &lt;value&gt;&quot;</extracomment>
        <translation>Wert</translation>
    </message>
    <message>
        <source>Try &apos;%1 --help&apos; for more information.</source>
        <translation>Weitere Informationen erhalten Sie mit „%1 --help“.</translation>
    </message>
    <message>
        <source>Carrowvane Tray: the notification-area companion of Carrowvane robotic process automation.
Sign in to cloud workspaces, connect their robots and follow their logs.</source>
        <translation>Carrowvane Tray: der Begleiter im Infobereich für die Prozessautomatisierung mit Carrowvane.
Melden Sie sich bei Arbeitsbereichen in der Cloud an, verbinden Sie deren Roboter und verfolgen Sie ihre Protokolle.</translation>
    </message>
    <message>
        <source>Sign in to the stored workspaces and reconnect their robots, as at login. Only counts as the first argument.</source>
        <translation>Meldet sich bei den gespeicherten Arbeitsbereichen an und verbindet deren Roboter wieder, wie bei der Anmeldung am System. Gilt nur als erstes Argument.</translation>
    </message>
    <message>
        <source>Unexpected argument &apos;%1&apos;.</source>
        <translation>Unerwartetes Argument „%1“.</translation>
    </message>
</context>
<context>
    <name>ConnectDialog</name>
    <message>
        <source>Not Found</source>
        <translation>Nicht gefunden</translation>
    </message>
    <message>
        <source>Cannot find &quot;%1&quot;.</source>
        <extracomment>%1 is the text the user searched the log for</extracomment>
        <translation>„%1“ wurde nicht gefunden.</translation>
    </message>
    <message>
        <source>Lock Mode</source>
        <translation>Sperrmodus</translation>
    </message>
    <message>
        <source>The robot has to be restarted in order to enable lock mode. Do you want to restart now?</source>
        <translation>Damit der Sperrmodus wirksam wird, muss der Roboter neu gestartet werden. Jetzt neu starten?</translation>
    </message>
    <message>
        <source>The robot has to be restarted in order to disable lock mode. Do you want to restart now?</source>
        <translation>Damit der Sperrmodus aufgehoben wird, muss der Roboter neu gestartet werden. Jetzt neu starten?</translation>
    </message>
    <message>
        <source>Remove Workspace</source>
        <translation>Arbeitsbereich entfernen</translation>
    </message>
    <message>
        <source>Workspace credentials and vault secrets will be removed from your machine. Do you want to continue?</source>
        <translation>Die Zugangsdaten des Arbeitsbereichs und die Geheimnisse aus dem Tresor werden von diesem Computer entfernt. Möchten Sie fortfahren?</translation>
    </message>
</context>
<context>
    <name>ConsoleModel</name>
    <message>
        <source>Not Saved</source>
        <translation>Nicht gespeichert</translation>
    </message>
    <message>
        <source>Could not save the change to %1: %2. The file was left as it was.</source>
        <extracomment>%1 is the credentials file, %2 says why</extracomment>
        <translation>Die Änderung konnte nicht in %1 gespeichert werden: %2. Die Datei bleibt unverändert.</translation>
    </message>
</context>
<context>
    <name>CredentialStore</name>
    <message>
        <source>line %1, column %2: %3</source>
        <translation>Zeile %1, Spalte %2: %3</translation>
    </message>
    <message>
        <source>its workspaces repeat each other through aliases</source>
        <translation>ihre Arbeitsbereiche wiederholen einander über Aliase</translation>
    </message>
    <message>
        <source>it cannot be made private to its owner</source>
        <translation>sie lässt sich nicht auf ihren Besitzer beschränken</translation>
    </message>
    <message>
        <source>it can neither be read nor moved aside</source>
        <translation>sie lässt sich weder lesen noch beiseitelegen</translation>
    </message>
    <message>
        <source>every name for a copy of it is taken</source>
        <translation>jeder Name für eine Kopie ist bereits vergeben</translation>
    </message>
    <message>
        <source>the present file cannot be read and cannot be kept aside (%1)</source>
        <translation>die vorhandene Datei lässt sich weder lesen noch beiseitelegen (%1)</translation>
    </message>
    <message>
        <source>its lock file is not a regular file</source>
        <translation>ihre Sperrdatei ist keine gewöhnliche Datei</translation>
    </message>
    <message>
        <source>another program keeps it locked</source>
        <translation>ein anderes Programm hält sie gesperrt</translation>
    </message>
    <message>
        <source>the stored credentials are not a map</source>
        <translation>die gespeicherten Zugangsdaten sind keine Zuordnung</translation>
    </message>
    <message>
        <source>the stored entry of %1 is not a map</source>
        <translation>der gespeicherte Eintrag für %1 ist keine Zuordnung</translation>
    </message>
    <message>
        <source>it is larger than %1 KiB</source>
        <translation>sie ist größer als %L1 KiB</translation>
    </message>
    <message>
        <source>it is not a regular file</source>
        <translation>sie ist keine gewöhnliche Datei</translation>
    </message>
    <message>
        <source>it is a link to nothing</source>
        <translation>sie ist eine Verknüpfung ins Leere</translation>
    </message>
</context>
<context>
    <name>LockMarkers</name>
    <message>
        <source>the lock folder holds something else under its name</source>
        <translation>im Sperrordner liegt unter diesem Namen etwas anderes</translation>
    </message>
</context>
<context>
    <name>LogPage</name>
    <message>
        <source>Search</source>
        <translation>Suchen</translation>
    </message>
    <message>
        <source>Word match</source>
        <translation>Nur ganze Wörter</translation>
    </message>
    <message>
        <source>Case sensitive</source>
        <translation>Groß-/Kleinschreibung beachten</translation>
    </message>
    <message>
        <source>Clear Logs</source>
        <translation>Protokolle leeren</translation>
    </message>
    <message>
        <source>Log</source>
        <translation>Protokoll</translation>
    </message>
</context>
<context>
    <name>LogStore</name>
    <message numerus="yes">
        <source> … [%n more characters]</source>
        <extracomment>Ends a log line that was too long; %n counts the characters left out</extracomment>
        <translation>
            <numerusform> … [%Ln weiteres Zeichen]</numerusform>
            <numerusform> … [%Ln weitere Zeichen]</numerusform>
        </translation>
    </message>
</context>
<context>
    <name>LogView</name>
    <message>
        <source>Copy</source>
        <translation>Kopieren</translation>
    </message>
    <message>
        <source>Select All</source>
        <translation>Alles auswählen</translation>
    </message>
</context>
<context>
    <name>MessageDialogs</name>
    <message>
        <source>OK</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>Yes</source>
        <translation>Ja</translation>
    </message>
    <message>
        <source>No</source>
        <translation>Nein</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Abbrechen</translation>
    </message>
</context>
<context>
    <name>NoRobotsPage</name>
    <message>
        <source>There are no robots connected.</source>
        <translation>Es sind keine Roboter verbunden.</translation>
    </message>
</context>
<context>
    <name>OfflinePage</name>
    <message>
        <source>This robot is currently offline.
Please connect it or select another one.</source>
        <translation>Dieser Roboter ist zurzeit nicht verbunden.
Verbinden Sie ihn oder wählen Sie einen anderen aus.</translation>
    </message>
    <message>
        <source>Connect</source>
        <translation>Verbinden</translation>
    </message>
    <message>
        <source>Send crash dump report</source>
        <translation>Absturzbericht senden</translation>
    </message>
    <message>
        <source>Help us resolve issues when robot crashes</source>
        <translation>Helfen Sie uns, Probleme nach Abstürzen des Roboters zu beheben</translation>
    </message>
    <message>
        <source>Do not attach to designer</source>
        <translation>Nicht mit dem Designer verbinden</translation>
    </message>
    <message>
        <source>You won&apos;t see the debug messages and the node colorings in the Flow Designer but robot speed will not be throttled</source>
        <translation>Im Flow Designer erscheinen dann weder Debug-Meldungen noch eingefärbte Knoten, dafür wird der Roboter nicht ausgebremst</translation>
    </message>
</context>
<context>
    <name>ProcHandler</name>
    <message>
        <source>Robot Connection</source>
        <translation>Roboterverbindung</translation>
    </message>
    <message>
        <source>The robot you&apos;re attempting to connect is already connected. Please disconnect it first, or use the Admin Console&apos;s &apos;Robots&apos; screen to remotely force a disconnection before trying again.</source>
        <translation>Der Roboter, den Sie verbinden möchten, ist bereits verbunden. Trennen Sie ihn zuerst oder erzwingen Sie die Trennung aus der Ferne auf der Seite „Robots“ der Admin Console, bevor Sie es erneut versuchen.</translation>
    </message>
    <message>
        <source>Output dropped while waiting for an answer: more than %1 MiB</source>
        <translation>Ausgabe beim Warten auf eine Antwort verworfen: mehr als %L1 MiB</translation>
    </message>
    <message>
        <source>A line of output longer than %1 MiB was cut; the rest of it was dropped</source>
        <translation>Eine Ausgabezeile mit mehr als %L1 MiB wurde gekürzt, der Rest verworfen</translation>
    </message>
</context>
<context>
    <name>QGuiApplication</name>
    <message>
        <source>QT_LAYOUT_DIRECTION</source>
        <extracomment>Write &quot;RTL&quot; for a language written right to left, &quot;LTR&quot; otherwise</extracomment>
        <translation>LTR</translation>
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
        <translation>Carrowvane hat auf diesem System keinen Infobereich gefunden.</translation>
    </message>
</context>
<context>
    <name>RobotListModel</name>
    <message>
        <source>Unavailable</source>
        <extracomment>A robot row that no longer has its robot, read by a screen reader</extracomment>
        <translation>Nicht verfügbar</translation>
    </message>
    <message>
        <source>Connected</source>
        <translation>Verbunden</translation>
    </message>
    <message>
        <source>Connecting</source>
        <translation>Wird verbunden</translation>
    </message>
    <message>
        <source>Offline</source>
        <translation>Nicht verbunden</translation>
    </message>
    <message>
        <source>locked</source>
        <extracomment>A robot in lock mode, read after its state: &quot;Connected, locked&quot;</extracomment>
        <translation>gesperrt</translation>
    </message>
    <message>
        <source>1 new message</source>
        <translation>1 neue Nachricht</translation>
    </message>
    <message numerus="yes">
        <source>%n new messages</source>
        <translation>
            <numerusform>%Ln neue Nachricht</numerusform>
            <numerusform>%Ln neue Nachrichten</numerusform>
        </translation>
    </message>
    <message>
        <source>, </source>
        <extracomment>Separates the parts of a robot&apos;s state read by a screen reader: &quot;Connected, locked&quot;</extracomment>
        <translation>, </translation>
    </message>
    <message>
        <source>ROBOTS</source>
        <extracomment>The heading of the robots column, in capitals where the script has them</extracomment>
        <translation>ROBOTER</translation>
    </message>
    <message>
        <source>Robots</source>
        <translation>Roboter</translation>
    </message>
    <message>
        <source>Connect</source>
        <extracomment>The row that stands in for a robot that is gone: choosing it connects</extracomment>
        <translation>Verbinden</translation>
    </message>
</context>
<context>
    <name>RobotTree</name>
    <message>
        <source>Robots</source>
        <translation>Roboter</translation>
    </message>
    <message>
        <source>Connect All</source>
        <translation>Alle verbinden</translation>
    </message>
    <message>
        <source>Disconnect All</source>
        <translation>Alle trennen</translation>
    </message>
    <message>
        <source>Connect</source>
        <translation>Verbinden</translation>
    </message>
    <message>
        <source>Logs</source>
        <translation>Protokolle</translation>
    </message>
    <message>
        <source>Clear</source>
        <extracomment>Clears a robot&apos;s log</extracomment>
        <translation>Leeren</translation>
    </message>
    <message>
        <source>Disconnect</source>
        <translation>Trennen</translation>
    </message>
    <message>
        <source>Unlock</source>
        <translation>Entsperren</translation>
    </message>
    <message>
        <source>Lock</source>
        <translation>Sperren</translation>
    </message>
</context>
<context>
    <name>SignInPage</name>
    <message>
        <source>Workspace</source>
        <translation>Arbeitsbereich</translation>
    </message>
    <message>
        <source>Enter your workspace</source>
        <translation>Arbeitsbereich eingeben</translation>
    </message>
    <message>
        <source>your_workspace.%1</source>
        <extracomment>An example of what goes in the field: a workspace&apos;s name, a dot and the cloud&apos;s domain (%1)</extracomment>
        <translation>ihr_arbeitsbereich.%1</translation>
    </message>
    <message>
        <source>Username</source>
        <translation>Benutzername</translation>
    </message>
    <message>
        <source>Enter your email</source>
        <translation>E-Mail-Adresse eingeben</translation>
    </message>
    <message>
        <source>Password</source>
        <translation>Passwort</translation>
    </message>
    <message>
        <source>Enter your password</source>
        <translation>Passwort eingeben</translation>
    </message>
    <message>
        <source>Sign In</source>
        <translation>Anmelden</translation>
    </message>
</context>
<context>
    <name>StatusDialog</name>
    <message>
        <source>Carrowvane Connect ( your_workspace.carrowvane.cloud )</source>
        <translation>Carrowvane Connect ( ihr_arbeitsbereich.carrowvane.cloud )</translation>
    </message>
    <message>
        <source>Current State:</source>
        <translation>Aktueller Status:</translation>
    </message>
    <message>
        <source>Connecting</source>
        <translation>Wird verbunden</translation>
    </message>
    <message>
        <source>Disconnect</source>
        <translation>Trennen</translation>
    </message>
    <message>
        <source>Logs</source>
        <translation>Protokolle</translation>
    </message>
    <message>
        <source>Clear</source>
        <translation>Leeren</translation>
    </message>
    <message>
        <source>Hide</source>
        <translation>Ausblenden</translation>
    </message>
    <message>
        <source>Disconnected</source>
        <translation>Getrennt</translation>
    </message>
    <message>
        <source>Connected</source>
        <translation>Verbunden</translation>
    </message>
    <message>
        <source>Failed</source>
        <translation>Fehlgeschlagen</translation>
    </message>
    <message>
        <source>Running flow</source>
        <translation>Flow wird ausgeführt</translation>
    </message>
    <message>
        <source>Waiting Input</source>
        <translation>Wartet auf Eingabe</translation>
    </message>
    <message>
        <source>Waiting Selection</source>
        <translation>Wartet auf Auswahl</translation>
    </message>
    <message>
        <source>%1 Robot: %2</source>
        <extracomment>%1 is the window&apos;s title so far, %2 the robot&apos;s name</extracomment>
        <translation>%1 Roboter: %2</translation>
    </message>
</context>
<context>
    <name>Titlebar</name>
    <message>
        <source>Minimize</source>
        <translation>Minimieren</translation>
    </message>
    <message>
        <source>Maximize</source>
        <translation>Maximieren</translation>
    </message>
    <message>
        <source>Close</source>
        <translation>Schließen</translation>
    </message>
</context>
<context>
    <name>Tray</name>
    <message>
        <source>Close</source>
        <translation>Schließen</translation>
    </message>
    <message>
        <source>Carrowvane</source>
        <translation>Carrowvane</translation>
    </message>
    <message>
        <source>&amp;Get Logs</source>
        <translation>&amp;Protokolle abrufen</translation>
    </message>
    <message>
        <source>&amp;Auto-Start</source>
        <translation>&amp;Autostart</translation>
    </message>
    <message>
        <source>&amp;Do not Auto-Start</source>
        <translation>Nicht automatisch &amp;starten</translation>
    </message>
    <message>
        <source>&amp;Open</source>
        <translation>Ö&amp;ffnen</translation>
    </message>
    <message>
        <source>&amp;Quit</source>
        <translation>&amp;Beenden</translation>
    </message>
    <message>
        <source>Settings</source>
        <translation>Einstellungen</translation>
    </message>
    <message>
        <source>Carrowvane could not add itself to the programs that start at login.</source>
        <translation>Carrowvane konnte sich nicht zu den Programmen hinzufügen, die bei der Anmeldung starten.</translation>
    </message>
    <message>
        <source>Carrowvane could not remove itself from the programs that start at login.</source>
        <translation>Carrowvane konnte sich nicht aus den Programmen entfernen, die bei der Anmeldung starten.</translation>
    </message>
    <message>
        <source>Auto-Start</source>
        <translation>Autostart</translation>
    </message>
    <message>
        <source>Robot connected to %1</source>
        <extracomment>%1 is the workspace&apos;s name</extracomment>
        <translation>Roboter mit %1 verbunden</translation>
    </message>
    <message>
        <source>Notify when a robot disconnects</source>
        <translation>Benachrichtigen, wenn ein Roboter getrennt wird</translation>
    </message>
</context>
<context>
    <name>TrayGlance</name>
    <message>
        <source>no robots connected</source>
        <translation>keine Roboter verbunden</translation>
    </message>
    <message>
        <source>1 robot connected</source>
        <translation>1 Roboter verbunden</translation>
    </message>
    <message numerus="yes">
        <source>%n robots connected</source>
        <translation>
            <numerusform>%Ln Roboter verbunden</numerusform>
            <numerusform>%Ln Roboter verbunden</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n connecting</source>
        <comment>robots</comment>
        <extracomment>Parts of the tray&apos;s tool tip, after &quot;2 robots connected&quot;: robots on their way</extracomment>
        <translation>
            <numerusform>%Ln wird verbunden</numerusform>
            <numerusform>%Ln werden verbunden</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n disconnected</source>
        <comment>robots</comment>
        <extracomment>Robots that dropped</extracomment>
        <translation>
            <numerusform>%Ln getrennt</numerusform>
            <numerusform>%Ln getrennt</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n signing in</source>
        <comment>workspaces</comment>
        <translation>
            <numerusform>%Ln Anmeldung läuft</numerusform>
            <numerusform>%Ln Anmeldungen laufen</numerusform>
        </translation>
    </message>
    <message>
        <source>signing in</source>
        <translation>Anmeldung läuft</translation>
    </message>
    <message numerus="yes">
        <source>%n sign-ins failed</source>
        <translation>
            <numerusform>%Ln Anmeldung fehlgeschlagen</numerusform>
            <numerusform>%Ln Anmeldungen fehlgeschlagen</numerusform>
        </translation>
    </message>
    <message>
        <source>sign-in failed</source>
        <translation>Anmeldung fehlgeschlagen</translation>
    </message>
    <message>
        <source>Robot</source>
        <extracomment>Stands for a robot without a name</extracomment>
        <translation>Roboter</translation>
    </message>
    <message>
        <source>Workspace</source>
        <extracomment>Stands for a workspace without a name</extracomment>
        <translation>Arbeitsbereich</translation>
    </message>
    <message>
        <source>%1 in %2</source>
        <extracomment>A robot (%1) in its workspace (%2)</extracomment>
        <translation>%1 in %2</translation>
    </message>
    <message>
        <source>Robot disconnected</source>
        <translation>Roboter getrennt</translation>
    </message>
    <message>
        <source>, </source>
        <extracomment>Separates the names of robots in a list</extracomment>
        <translation>, </translation>
    </message>
    <message numerus="yes">
        <source>%1 and %n more</source>
        <extracomment>%1 names the first robots, %n counts the others</extracomment>
        <translation>
            <numerusform>%1 und %Ln weiterer</numerusform>
            <numerusform>%1 und %Ln weitere</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%1 in %n workspaces</source>
        <extracomment>%1 names the robots</extracomment>
        <translation>
            <numerusform>%1 in %Ln Arbeitsbereich</numerusform>
            <numerusform>%1 in %Ln Arbeitsbereichen</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n robots disconnected</source>
        <translation>
            <numerusform>%Ln Roboter getrennt</numerusform>
            <numerusform>%Ln Roboter getrennt</numerusform>
        </translation>
    </message>
    <message>
        <source>%1: %2</source>
        <extracomment>A workspace&apos;s name (%1) and its robots&apos; state (%2) in the tray&apos;s tool tip</extracomment>
        <translation>%1: %2</translation>
    </message>
    <message>
        <source>Not signed in</source>
        <translation>Nicht angemeldet</translation>
    </message>
    <message numerus="yes">
        <source>and %n more workspaces</source>
        <translation>
            <numerusform>und %Ln weiterer Arbeitsbereich</numerusform>
            <numerusform>und %Ln weitere Arbeitsbereiche</numerusform>
        </translation>
    </message>
</context>
<context>
    <name>TreeRowDelegate</name>
    <message>
        <source>Locked</source>
        <translation>Gesperrt</translation>
    </message>
    <message numerus="yes">
        <source>%n new messages</source>
        <translation>
            <numerusform>%Ln neue Nachricht</numerusform>
            <numerusform>%Ln neue Nachrichten</numerusform>
        </translation>
    </message>
</context>
<context>
    <name>WorkspaceButton</name>
    <message numerus="yes">
        <source>%n new messages</source>
        <translation>
            <numerusform>%Ln neue Nachricht</numerusform>
            <numerusform>%Ln neue Nachrichten</numerusform>
        </translation>
    </message>
</context>
<context>
    <name>WorkspaceSession</name>
    <message>
        <source>Workspace</source>
        <extracomment>The name a workspace shows until it has signed in</extracomment>
        <translation>Arbeitsbereich</translation>
    </message>
    <message>
        <source>The Carrowvane robot runner could not be started. Please reinstall Carrowvane.</source>
        <translation>Der Roboter-Runner von Carrowvane konnte nicht gestartet werden. Bitte installieren Sie Carrowvane neu.</translation>
    </message>
    <message>
        <source>The Carrowvane agent could not be started. Please reinstall Carrowvane.</source>
        <translation>Der Agent von Carrowvane konnte nicht gestartet werden. Bitte installieren Sie Carrowvane neu.</translation>
    </message>
    <message>
        <source>The sign-in ended unexpectedly. Please try again.</source>
        <translation>Die Anmeldung wurde unerwartet beendet. Bitte versuchen Sie es erneut.</translation>
    </message>
    <message>
        <source>Connection failed</source>
        <translation>Verbindung fehlgeschlagen</translation>
    </message>
    <message>
        <source>Already connected</source>
        <translation>Bereits verbunden</translation>
    </message>
    <message>
        <source>This workspace is already connected.</source>
        <translation>Dieser Arbeitsbereich ist bereits verbunden.</translation>
    </message>
    <message>
        <source>Please check your credentials and try again.</source>
        <translation>Bitte prüfen Sie Ihre Zugangsdaten und versuchen Sie es erneut.</translation>
    </message>
    <message>
        <source>Agent not started</source>
        <translation>Agent nicht gestartet</translation>
    </message>
    <message>
        <source>Lock Mode</source>
        <translation>Sperrmodus</translation>
    </message>
    <message>
        <source>Lock mode could not be turned on: %1</source>
        <extracomment>%1 says why, e.g. &quot;Permission denied&quot;</extracomment>
        <translation>Der Sperrmodus konnte nicht eingeschaltet werden: %1</translation>
    </message>
    <message>
        <source>Lock mode could not be turned off: %1</source>
        <translation>Der Sperrmodus konnte nicht ausgeschaltet werden: %1</translation>
    </message>
    <message>
        <source>Disconnected: the robot runner stopped unexpectedly.</source>
        <translation>Getrennt: Der Roboter-Runner wurde unerwartet beendet.</translation>
    </message>
    <message>
        <source>Disconnected: the robot runner ended (exit code %1).</source>
        <translation>Getrennt: Der Roboter-Runner wurde beendet (Exit-Code %1).</translation>
    </message>
</context>
<context>
    <name>WorkspaceStrip</name>
    <message>
        <source>Add Workspace</source>
        <translation>Arbeitsbereich hinzufügen</translation>
    </message>
    <message numerus="yes">
        <source>%n new messages</source>
        <translation>
            <numerusform>%Ln neue Nachricht</numerusform>
            <numerusform>%Ln neue Nachrichten</numerusform>
        </translation>
    </message>
    <message>
        <source>No new messages</source>
        <translation>Keine neuen Nachrichten</translation>
    </message>
    <message>
        <source>Sign Out</source>
        <translation>Abmelden</translation>
    </message>
    <message>
        <source>Remove</source>
        <translation>Entfernen</translation>
    </message>
    <message>
        <source>WS</source>
        <extracomment>The letters on the button of a workspace not signed in yet: short for &quot;Workspace&quot;</extracomment>
        <translation>AB</translation>
    </message>
</context>
</TS>
